// The entries of one listed day, read from the list file in step with the
// days: the reader holds one line of look-ahead from one day to the next.
#pragma once

#include "console/print_coloured.h"
#include "driver/listing_state.h"

namespace tagesblick {

// ESC "[32m " and, for each line dated on state.day of state.year, its text
// and, where it has a birth year, the age in state.year; then a blank.
// Undated ";" lines go with the dated line above them. Reads the file on
// until a line dated after the day is pending, or the file has ended.
ColouredText EntriesForDay(ListingState& state);

// EntriesForDay appended to `line`.
void AppendEntriesForDay(ListingState& state, ColouredText& line);

// Starts the reader again at the top of the file, for the first day of a new
// year. A file that cannot be read again shows no more entries.
void RestartEntries(ListingState& state);

}  // namespace tagesblick
