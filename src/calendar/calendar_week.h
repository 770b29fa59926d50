// The calendar-week piece of a Monday's line: "KW" and the ISO 8601 week
// number, in cyan.
#pragma once

#include <cstddef>
#include <string>

#include "calendar/day_of_year.h"
#include "text/int16.h"
#include "text/number_text.h"
#include "text/tail_writer.h"

namespace tagesblick {

// The week number that the steps below give for a date; for every Monday of a
// real year it is the ISO week. Exposed for tests and the check mode.
Int16 CalendarWeek(Int16 dayOfMonth, Int16 month, Int16 year);

// The same for a day-of-year of a year whose shared figures are reckoned.
Int16 CalendarWeekOf(const CalendarYear& calendar, Int16 dayOfYear);

// ESC "[36m " "KW" and the week number without a leading blank or zero.
std::string CalendarWeekText(Int16 dayOfMonth, Int16 month, Int16 year);

// Its length at most: eight bytes before the number, six for it.
inline constexpr std::size_t kCalendarWeekTextRoom = 14;

// The same text written onto the end of a line, for a day-of-year. Inline,
// so that the writer of a line stays in registers.
inline void PutCalendarWeekText(TailWriter& line, const CalendarYear& calendar, Int16 dayOfYear) {
  line.Put("\x1b[36m KW");
  PutDigits(line, CalendarWeekOf(calendar, dayOfYear));
}

}  // namespace tagesblick
