// The vCard lines of a whole file held in memory, for tests that look at
// the line layer alone.
#pragma once

#include <string_view>
#include <vector>

#include "contacts/vcard_lines.h"

namespace tagesblick::testing {

std::vector<VcardLine> VcardLines(std::string_view bytes);

}  // namespace tagesblick::testing
