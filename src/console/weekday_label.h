// The first piece of every listed line: the German weekday name right-aligned
// in ten columns, after a colour sequence for the kind of day.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/int16.h"
#include "text/short_text.h"

namespace tagesblick {

// ";32m", the colour part of the labels of Monday to Friday.
constexpr std::string_view WeekdayColour() { return ";32m"; }

// The label of (year, dayOfYear); bright when counter is 0 (today's line).
std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter);

// Room for the longest label, "Donnerstag" after its colour sequence.
using WeekdayLabelText = ShortText<24>;

// All fourteen labels, by weekday number (0 Sunday), put together by the
// compiler.
struct WeekdayLabels {
  std::array<WeekdayLabelText, 7> other;
  std::array<WeekdayLabelText, 7> today;
};
extern const WeekdayLabels kWeekdayLabels;

// The same label for the `weekday` that WeekdayOf gives, taken from the
// table, for a line that is put together in place. Inline, as every listed
// day takes one.
inline const WeekdayLabelText& WeekdayLabelOf(Int16 weekday, Int16 counter) {
  // The weekday formula is linear in the day, so a negative remainder (only
  // for days far outside the calendar) names the weekday seven days on.
  const auto row = static_cast<std::size_t>(Mod16(Wrap16(weekday + 7), 7));
  return counter == 0 ? kWeekdayLabels.today[row] : kWeekdayLabels.other[row];
}

}  // namespace tagesblick
