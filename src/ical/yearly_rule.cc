#include "ical/yearly_rule.h"

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

constexpr Int16 kLastDayBeforeLeapDay = 59;  // 28 February
constexpr Int16 kLeapYearLength = 366;

}  // namespace

std::optional<YearlyRule> YearlyRuleOf(Int16 commonDay, Int16 leapDay, Int16 startYear) {
  if (commonDay < 1 || leapDay < 1) return std::nullopt;
  YearlyRule rule;
  if (leapDay == commonDay) {
    // Reckoned as January or February: the same day of every year, which
    // after 28 February is a different date in a leap year.
    if (commonDay > kLastDayBeforeLeapDay) rule.byYearDay = commonDay;
  } else if (leapDay == commonDay + 1) {
    // Reckoned from March on: the same date of every year, which before
    // 1 March is the same day counted from the year's end.
    if (commonDay <= kLastDayBeforeLeapDay) rule.byYearDay = Wrap16(commonDay - kLeapYearLength);
  } else {
    return std::nullopt;
  }
  rule.startYear = startYear;
  const Int16 startDayOfYear = IsLeapYear(startYear) == 1 ? leapDay : commonDay;
  const MonthAndDay start = MonthAndDayFromDayOfYear(startYear, startDayOfYear);
  rule.startMonth = start.month;
  rule.startDay = start.dayOfMonth;
  return rule;
}

}  // namespace tagesblick
