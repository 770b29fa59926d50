// Putting any list in the listing's order, and merging a new line into it.
// Either the move is refused (line ends so mixed that a moved line would
// read otherwise) or the sorted list holds the same lines as the reader
// reads them, no listing of a common or a leap year finds one out of order,
// and sorting it again changes nothing; a dated line merged into it adds one
// line and keeps it in order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "fuzz_check.h"
#include "keeping/list_order.h"
#include "text/failure.h"

namespace tagesblick::fuzz {
namespace {

// Each line as the reader gives it, without its number.
std::vector<std::string> ReadLines(const std::string& bytes) {
  ListFile file = ListFileFromBytes(bytes);
  ListLine line;
  std::vector<std::string> lines;
  while (ReadListLine(file, line)) {
    lines.push_back(line.columns + '\0' + line.text + (line.textCut ? '+' : '-'));
  }
  return lines;
}

// Whether a listing of the whole of `year` shows every line dated in it.
bool InOrder(const std::string& bytes, Int16 year) {
  ListFile file = ListFileFromBytes(bytes);
  ListLine line;
  Int16 reach = 1;
  while (ReadListLine(file, line)) {
    if (IsUndated(line)) continue;
    Int16 day = 0;
    try {
      const DateFields fields = ReadDateFields(line);
      day = DayOfYear(year, fields.month, fields.day);
    } catch (const Failure&) {
      continue;
    }
    if (day > YearLength(year)) return true;
    if (day < 1) continue;
    if (day < reach) return false;
    reach = day;
  }
  return true;
}

bool Refused(const Failure& failure) {
  return failure.number == ErrorNumber::kIllegalFunctionCall && failure.place == FailurePlace::kMoveListLines;
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  const std::string list(reinterpret_cast<const char*>(data), size);
  std::string sorted;
  try {
    sorted = SortedListBytes(list);
  } catch (const Failure& failure) {
    Check(Refused(failure), "only a move that changes lines is refused");
    return 0;
  }
  std::vector<std::string> before = ReadLines(list);
  std::vector<std::string> after = ReadLines(sorted);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  Check(before == after, "the sorted list holds the same lines");
  Check(InOrder(sorted, 2023) && InOrder(sorted, 2024), "no line out of order in either kind of year");
  Check(SortedListBytes(sorted) == sorted, "sorting twice changes nothing");
  try {
    const std::string merged = MergedListBytes(sorted, {"15.06.1970 Neu"});
    Check(ReadLines(merged).size() == after.size() + 1, "a merged line is one line more");
    Check(InOrder(merged, 2023) && InOrder(merged, 2024), "merging keeps the order");
  } catch (const Failure& failure) {
    Check(Refused(failure), "only a merge that changes lines is refused");
  }
  return 0;
}
