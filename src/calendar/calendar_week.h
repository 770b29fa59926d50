// The calendar-week piece of a Monday's line: "KW" and the ISO 8601 week
// number, in cyan.
#pragma once

#include <string>

#include "text/int16.h"

namespace tagesblick {

// The week number that the steps below give for a date; for every Monday of a
// real year it is the ISO week. Exposed for tests and the check mode.
Int16 CalendarWeek(Int16 dayOfMonth, Int16 month, Int16 year);

// ESC "[36m " "KW" and the week number without a leading blank or zero.
std::string CalendarWeekText(Int16 dayOfMonth, Int16 month, Int16 year);

// CalendarWeekText appended to `line`.
void AppendCalendarWeekText(std::string& line, Int16 dayOfMonth, Int16 month, Int16 year);

}  // namespace tagesblick
