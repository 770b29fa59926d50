// The first piece of every listed line: the German weekday name right-aligned
// in ten columns, after a colour sequence for the kind of day.
#pragma once

#include <string>

#include "text/int16.h"
#include "text/short_text.h"

namespace tagesblick {

// ";32m", the colour part of the labels of Monday to Friday.
std::string WeekdayColour();

// The label of (year, dayOfYear); bright when counter is 0 (today's line).
std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter);

// Room for the longest label, "Donnerstag" after its colour sequence.
using WeekdayLabelText = ShortText<24>;

// The same label for the `weekday` that WeekdayOf gives, from a table made
// once, for a line that is put together in place.
const WeekdayLabelText& WeekdayLabelOf(Int16 weekday, Int16 counter);

}  // namespace tagesblick
