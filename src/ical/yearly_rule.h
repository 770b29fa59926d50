// The yearly recurrence of an entry: the first day and the rule that give,
// in every year from then on, the day on which the listing shows the entry.
// The listing reckons a date as a day of the listed year, so a written date
// can fall on different dates in a common and in a leap year; each such
// date takes the one rule form that every calendar engine measured expands
// alike, and a month and day wherever one exists.
#pragma once

#include <optional>

#include "text/int16.h"

namespace tagesblick {

struct RuleDate {
  Int16 year = 0;  // 0: no such date
  Int16 month = 0;
  Int16 day = 0;
};

enum class RuleForm {
  kDate,           // FREQ=YEARLY on the start's month and day
  kEndOfFebruary,  // FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=value, -1 the last day
  kDayOfYear,      // FREQ=YEARLY;BYYEARDAY=value, from 1 on
};

struct YearlyRule {
  RuleForm form = RuleForm::kDate;
  Int16 value = 0;  // BYMONTHDAY or BYYEARDAY, 0 for kDate
  RuleDate start;   // DTSTART
  RuleDate end;     // DTEND, the day after the start
  // RDATE: the start year's own day where a day-of-year rule starts in the
  // next common year.
  RuleDate extra;
};

// The rule for an entry that the listing shows on day `commonDay` of a
// common year and `leapDay` of a leap year, from `startYear` on. Nothing
// when a day is 0 (never shown) or the two days do not belong to one
// written date, which the listing never gives.
//
// A day-of-year rule starts in the first common year from `startYear` on,
// on its common-year date: an engine that ignores BYYEARDAY then repeats
// that date every year, one day late in leap years, rather than showing
// the entry in leap years alone.
std::optional<YearlyRule> YearlyRuleOf(Int16 commonDay, Int16 leapDay, Int16 startYear);

// The year an entry's events begin: its birth year where that lies from
// 1000 to `currentYear`, else 2000, a leap year, so that an entry without a
// year dated 29 February has its 29 February in the calendar too.
constexpr Int16 StartYearOf(Int16 birthYear, Int16 currentYear) {
  constexpr Int16 kEarliest = 1000;
  constexpr Int16 kWithoutYear = 2000;
  return birthYear >= kEarliest && birthYear <= currentYear ? birthYear : kWithoutYear;
}

}  // namespace tagesblick
