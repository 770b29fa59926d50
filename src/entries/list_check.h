// The check of a list file for its keeper: the lines that the listing would
// pass over silently, place elsewhere than meant, or show other than meant.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "entries/list_file.h"
#include "text/int16.h"

namespace tagesblick {

struct ListProblem {
  std::size_t line = 0;
  std::string message;  // German, UTF-8, beginning "Zeile N: "
  bool isNote = false;  // worth knowing, but not a fault (29.02. in a common year)
};

struct ListCheck {
  std::vector<ListProblem> problems;  // in line order
  std::size_t lines = 0;
  std::size_t faults = 0;  // the problems that are not notes
};

// Reads the whole file once, front to back, with the listing's own reader,
// and names each problem; dates are placed in `year`, as the listing of that
// year places them.
ListCheck CheckListFile(ListFile& file, Int16 year);

// The check's report: one line per problem, then a summary naming `fileName`.
std::string ListCheckReport(const ListCheck& check, const std::string& fileName);

}  // namespace tagesblick
