// The entries of one listed day, read from the list file in step with the
// days: the reader holds one line of look-ahead from one day to the next.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "entries/listing_state.h"
#include "text/coloured_text.h"

namespace tagesblick {

// ESC "[32m " and, for each line dated on state.day of state.year, its text
// and, where it has a birth year, the age in state.year; then a blank.
// Undated ";" lines go with the dated line above them. Reads the file on
// until a line dated after the day is pending, or the file has ended.
ColouredText EntriesForDay(ListingState& state);

// EntriesForDay's plain twins, which tests and the list reader's fuzz target
// hold it to: every line read by the byte rules (ReadListLineBytewise) and
// its date by the number rules, with no pass over the lines before the day;
// and the pass with its blocks classed as on a processor without AVX2.
ColouredText EntriesForDayByRules(ListingState& state);
ColouredText EntriesForDayWithoutAvx2(ListingState& state);

// The colour sequence and the blank that every entries text begins with.
inline constexpr std::string_view kEntriesColour = "\x1b[32m ";

// Where one entry's piece stands in the day's line: its text, then its age
// and the blank. For entries from elsewhere put beside the list's own.
struct EntryPiece {
  std::size_t textBegin = 0;
  std::size_t textEnd = 0;  // where the age, if any, begins
  std::size_t end = 0;      // after the blank
  Int16 birthYear = 0;      // the year field the age comes from
  std::size_t line = 0;     // of the list file
};

// The rest of EntriesForDay after kEntriesColour, appended to `line`: for a
// line that has the colour written already. With `pieces`, each entry's
// place in `line` is added to it.
void AppendEntryPieces(ListingState& state, ColouredText& line, std::vector<EntryPiece>* pieces = nullptr);

// Starts the reader again at the top of the file, for the first day of a new
// year. A file that cannot be read again shows no more entries.
void RestartEntries(ListingState& state);

}  // namespace tagesblick
