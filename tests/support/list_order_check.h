// The order check of a list, built from the listing's reader: which lines a
// listing of a whole year would pass over although their day lies in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/int16.h"

namespace tagesblick::testing {

// The numbers of the lines that a listing of the whole of `year` would pass
// over because a line above them is dated later.
std::vector<std::size_t> LinesOutOfOrder(const std::string& bytes, Int16 year);

}  // namespace tagesblick::testing
