#include "ical/yearly_rule.h"

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

constexpr Int16 kLastDayBeforeLeapDay = 59;  // 28 February
constexpr Int16 kFirstOfFebruary = 32;
constexpr Int16 kLeapDay = 60;  // 29 February in a leap year, 1 March in a common one

RuleDate DateOf(Int16 year, Int16 dayOfYear) {
  const MonthAndDay date = MonthAndDayFromDayOfYear(year, dayOfYear);
  return {year, date.month, date.dayOfMonth};
}

RuleDate DayAfter(const RuleDate& date) {
  const Int16 next = Wrap16(DayOfYear(date.year, date.month, date.day) + 1);
  if (next > YearLength(date.year)) return {Wrap16(date.year + 1), 1, 1};
  return DateOf(date.year, next);
}

}  // namespace

std::optional<YearlyRule> YearlyRuleOf(Int16 commonDay, Int16 leapDay, Int16 startYear) {
  if (commonDay < 1 || leapDay < 1) return std::nullopt;
  YearlyRule rule;
  const bool leapStart = IsLeapYear(startYear) == 1;
  if (leapDay == commonDay + 1 && commonDay > kLastDayBeforeLeapDay) {
    // Reckoned from March on: the same date in every year.
    rule.start = DateOf(startYear, leapStart ? leapDay : commonDay);
  } else if (leapDay == commonDay + 1 && commonDay >= kFirstOfFebruary) {
    // Reckoned as a day of March or later that falls in February (00.03.,
    // -1.03. ...): the same day counted back from the end of February, -1
    // its last day.
    rule.form = RuleForm::kEndOfFebruary;
    rule.value = Wrap16(commonDay - kLeapDay);
    rule.start = DateOf(startYear, leapStart ? leapDay : commonDay);
  } else if (leapDay == commonDay && commonDay <= kLastDayBeforeLeapDay) {
    // Reckoned in January or February up to the 28th: the same date.
    rule.start = DateOf(startYear, commonDay);
  } else if (leapDay == commonDay) {
    // The same day of every year, a different date in a leap year: no month
    // and day says it. The start moves to the next common year, and a leap
    // start year's own day comes in as a date of its own.
    rule.form = RuleForm::kDayOfYear;
    rule.value = commonDay;
    const Int16 commonStart = Wrap16(startYear + (leapStart ? 1 : 0));
    rule.start = DateOf(commonStart, commonDay);
    if (leapStart) rule.extra = DateOf(startYear, leapDay);
  } else {
    return std::nullopt;
  }
  rule.end = DayAfter(rule.start);
  return rule;
}

}  // namespace tagesblick
