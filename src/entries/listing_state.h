// The program-wide record of one run: the window, the day being listed and
// the list reader's look-ahead. Owned by the driver, kept here below it so
// that the list reader, which keeps its state in the pending fields from one
// day to the next, needs nothing from the driver.
#pragma once

#include "entries/list_file.h"
#include "text/int16.h"

namespace tagesblick {

struct ListingState {
  Int16 pendingBirthYear = 0;  // year field of the pending line
  ListLine pendingLine;        // the last line read from the list file
  Int16 pendingDay = 0;        // day-of-year of the pending line's date
  bool listExhausted = false;  // the list file has no more lines this year
  Int16 day = 0;               // day-of-year of the listed day, within `year`
  Int16 year = 0;              // year of the listed day
  Int16 counter = 0;           // today minus the listed day, in days
  Int16 span = 0;              // N, the half-width of the window
  ListFile channel;            // the open list file
  Int16 yearLength = 0;        // 365 or 366: the length of `year`
};

}  // namespace tagesblick
