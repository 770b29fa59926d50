// The list put in the order in which the listing shows every line, and new
// dated lines merged into that order. Pure functions over the list's bytes,
// which move exactly as the list reader cuts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_of_year.h"

namespace tagesblick {

// The whole list in the listing's order: by day of a common year, then by day
// of a leap year, then as the lines stand (stable). A dated line takes along
// the lines up to the next dated line; lines above the first dated one, the
// lines dated past a year's end and a byte 26 with all after it keep their
// places. Returns the same bytes when the list is already in that order.
// SortList's bytes for the tests and the fuzz target, which check the order
// by it.
std::string SortedListBytes(std::string_view bytes);

// SortedListBytes with what it did: `changed` false when the list was
// already in order (then `bytes` is empty: nothing to write).
struct SortedList {
  std::string bytes;
  bool changed = false;
  std::size_t lines = 0;       // of the whole list
  std::size_t movedLines = 0;  // of the lines that leave the longest run already in order
};
SortedList SortList(std::string_view bytes);

// The list with `newLines` put in their places in that order. Each new line is
// one dated line without its line end, already in the list's encoding; it goes
// after the lines of the same order key already there, new lines among
// themselves in the given order. New lines get the list's kind of line end (LF
// for an empty list); a last line without a line end gets one if a line
// follows it.
std::string MergedListBytes(std::string_view bytes, const std::vector<std::string>& newLines);

// The same for new lines whose dates are known, so that they are not read
// again: dates[i] is the month and day that the date fields of newLines[i]
// read as.
std::string MergedListBytes(std::string_view bytes, const std::vector<std::string>& newLines,
                            const std::vector<MonthAndDay>& dates);

}  // namespace tagesblick
