// A date as the clock and the command line give it: year, month and day of
// the month, each as written, not yet checked against the calendar.
#pragma once

#include "text/int16.h"

namespace tagesblick {

struct CivilDate {
  Int16 year = 0;
  Int16 month = 0;
  Int16 day = 0;
};

}  // namespace tagesblick
