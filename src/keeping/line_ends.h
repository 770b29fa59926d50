// One kind of line end for the whole list, as its first line end decides:
// lines added to a DOS list with `echo >>` end in LF alone, which the
// listing reads as a character, so that they run into the line above.
#pragma once

#include <cstddef>
#include <string>

#include "entries/list_file.h"

namespace tagesblick {

struct MendedLineEnds {
  std::string bytes;
  std::size_t mended = 0;  // line ends that were of another kind
  LineEnds lineEnds = LineEnds::kUndecided;
};

// The list with each line end made the kind of its first one: in a DOS list
// a lone LF or a lone CR becomes CR LF, in a Unix list CR LF becomes LF (a
// lone CR there is part of its line). Nothing from a byte 26 on changes, so
// what the listing never reads stays as it was. Unchanged bytes when no line
// end is of another kind.
MendedLineEnds MendLineEnds(std::string bytes);

}  // namespace tagesblick
