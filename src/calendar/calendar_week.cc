#include "calendar/calendar_week.h"

#include "calendar/day_of_year.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

constexpr Int16 kThursday = 4;

Int16 WeekdayOfNewYearsEve(Int16 year) { return WeekdayOf(year, DayOfYear(year, 12, 31)); }

}  // namespace

Int16 CalendarWeek(Int16 dayOfMonth, Int16 month, Int16 year) {
  const Int16 dayOfYear = DayOfYear(year, month, dayOfMonth);
  const Int16 newYearsDay = WeekdayOf(year, 1);
  Int16 week = Wrap16(Div16(Wrap16(dayOfYear - 1 + newYearsDay - 1), 7) + 1);
  // A year that begins on a Friday or Saturday starts with the last days of
  // the previous year's last week.
  if (newYearsDay > kThursday) week = Wrap16(week - 1);
  if (week == 0) {
    const Int16 previousYear = Wrap16(year - 1);
    const bool longYear = WeekdayOf(previousYear, 1) == kThursday || WeekdayOfNewYearsEve(previousYear) == kThursday;
    week = longYear ? 53 : 52;
  } else if (week == 53 && WeekdayOfNewYearsEve(year) < kThursday) {
    week = 1;  // the last days of the year lie in week 1 of the next
  }
  return week;
}

void PutCalendarWeekText(TailWriter& line, Int16 dayOfMonth, Int16 month, Int16 year) {
  line.Put("\x1b[36m KW");
  line.Put(DigitsOf(CalendarWeek(dayOfMonth, month, year)).View());
}

std::string CalendarWeekText(Int16 dayOfMonth, Int16 month, Int16 year) {
  std::string text;
  {
    TailWriter writer(text, kCalendarWeekTextRoom);
    PutCalendarWeekText(writer, dayOfMonth, month, year);
  }
  return text;
}

}  // namespace tagesblick
