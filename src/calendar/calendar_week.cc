#include "calendar/calendar_week.h"

#include "calendar/day_of_year.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

constexpr Int16 kThursday = 4;

Int16 WeekdayOfNewYearsEve(const CalendarYear& calendar) {
  return calendar.WeekdayOf(DayOfYear(calendar.year, 12, 31));
}

}  // namespace

Int16 CalendarWeekOf(const CalendarYear& calendar, Int16 dayOfYear) {
  const Int16 newYearsDay = calendar.WeekdayOf(1);
  Int16 week = Wrap16(Div16(Wrap16(dayOfYear - 1 + newYearsDay - 1), 7) + 1);
  // A year that begins on a Friday or Saturday starts with the last days of
  // the previous year's last week.
  if (newYearsDay > kThursday) week = Wrap16(week - 1);
  if (week == 0) {
    const CalendarYear previous(Wrap16(calendar.year - 1));
    const bool longYear = previous.WeekdayOf(1) == kThursday || WeekdayOfNewYearsEve(previous) == kThursday;
    week = longYear ? 53 : 52;
  } else if (week == 53 && WeekdayOfNewYearsEve(calendar) < kThursday) {
    week = 1;  // the last days of the year lie in week 1 of the next
  }
  return week;
}

Int16 CalendarWeek(Int16 dayOfMonth, Int16 month, Int16 year) {
  const Int16 dayOfYear = DayOfYear(year, month, dayOfMonth);
  return CalendarWeekOf(CalendarYear(year), dayOfYear);
}

std::string CalendarWeekText(Int16 dayOfMonth, Int16 month, Int16 year) {
  std::string text;
  {
    TailWriter writer(text, kCalendarWeekTextRoom);
    const Int16 dayOfYear = DayOfYear(year, month, dayOfMonth);
    PutCalendarWeekText(writer, CalendarYear(year), dayOfYear);
  }
  return text;
}

}  // namespace tagesblick
