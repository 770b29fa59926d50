// The first piece of every listed line: the German weekday name right-aligned
// in ten columns, after a colour sequence for the kind of day.
#pragma once

#include <string>

#include "text/int16.h"

namespace tagesblick {

// ";32m", the colour part of the labels of Monday to Friday.
std::string WeekdayColour();

// The label of (year, dayOfYear); bright when counter is 0 (today's line).
std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter);

// The same label appended to `line`, for the `weekday` that WeekdayOf gives.
void AppendWeekdayLabel(std::string& line, Int16 weekday, Int16 counter);

}  // namespace tagesblick
