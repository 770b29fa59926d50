// The yearly recurrence of an entry: the first day and the rule that give,
// in every year from then on, the day on which the listing shows the entry.
// The listing reckons a date as a day of the listed year, so where a leap
// day lies between 1 January and the entry, the rule counts days of the
// year instead of naming a month and day.
#pragma once

#include <optional>

#include "text/int16.h"

namespace tagesblick {

struct YearlyRule {
  Int16 startYear = 0;  // DTSTART
  Int16 startMonth = 0;
  Int16 startDay = 0;
  Int16 byYearDay = 0;  // 0: a plain yearly rule on the start's month and day;
                        // from 1 counted from 1 January, below 0 from 31 December
};

// The rule for an entry that the listing shows on day `commonDay` of a
// common year and `leapDay` of a leap year, starting in `startYear`.
// Nothing when a day is 0 (never shown) or the two days do not belong to
// one date, which the listing never gives.
std::optional<YearlyRule> YearlyRuleOf(Int16 commonDay, Int16 leapDay, Int16 startYear);

// The year an entry's events begin: its birth year where that lies from
// 1000 to `currentYear`, else 2000, a leap year, so that an entry without a
// year dated 29 February begins on a 29 February.
constexpr Int16 StartYearOf(Int16 birthYear, Int16 currentYear) {
  constexpr Int16 kEarliest = 1000;
  constexpr Int16 kWithoutYear = 2000;
  return birthYear >= kEarliest && birthYear <= currentYear ? birthYear : kWithoutYear;
}

}  // namespace tagesblick
