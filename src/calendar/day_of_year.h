// Dates as (year, day-of-year): the leap rule, the day-of-year of a month and
// day and back, and the weekday. Closed formulas over 16-bit integers, with
// no table of month lengths. They accept any numbers: a day-of-year past the
// year's end runs on into a month 13 and 14, one below 1 into a month 0.
#pragma once

#include <array>
#include <cstdint>

#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {

// 1 for a Gregorian leap year, 0 otherwise; callers add it to 365.
constexpr Int16 IsLeapYear(Int16 year) {
  const bool leap = (Mod16(year, 4) == 0 && Mod16(year, 100) > 0) || Mod16(year, 400) == 0;
  return leap ? 1 : 0;
}

// 365 or 366: the number of days of the year.
constexpr Int16 YearLength(Int16 year) { return Wrap16(365 + IsLeapYear(year)); }

// A year of each kind, for what holds in every year of that kind: the
// day-of-year of a month and day and back depend on the leap flag alone.
// Nothing reckoned with them may ask for a weekday.
inline constexpr Int16 kCommonYear = 2023;
inline constexpr Int16 kLeapYear = 2024;

struct MonthAndDay {
  Int16 month;  // 1..12 for real days
  Int16 dayOfMonth;
};

// What the day formulas of one year share, reckoned once for all its days.
struct CalendarYear {
  Int16 year;
  Int16 leap;         // IsLeapYear
  Int16 weekdayBase;  // the weekday sum of day 0, before the remainder by 7

  constexpr explicit CalendarYear(Int16 listedYear)
      : year(listedYear), leap(IsLeapYear(listedYear)), weekdayBase(WeekdayBaseOf(listedYear)) {}

  // The weekday of a day-of-year: 0 Sunday, 1 Monday, ..., 6 Saturday.
  // Linear in the day, so day 0 is the previous 31 December.
  constexpr Int16 WeekdayOf(Int16 dayOfYear) const { return Mod16(Wrap16(weekdayBase + dayOfYear), 7); }

  // The months lie on a scale of 611/20 days a month on which January is
  // month 3; from 1 March on the days are moved up as if February had 30
  // days. The month and day come from one place on that scale.
  constexpr MonthAndDay MonthAndDayOf(Int16 dayOfYear) const {
    Int16 t = dayOfYear;
    if (t > 59 + leap) t = Wrap16(t + 2 - leap);
    t = Wrap16(t + 91);
    const Int16 scaleMonth = Div16(Wrap16(20 * t), 611);
    return {Wrap16(scaleMonth - 2), Wrap16(t - Div16(Wrap16(611 * scaleMonth), 20))};
  }

 private:
  static constexpr Int16 WeekdayBaseOf(Int16 year) {
    const Int16 previous = Wrap16(year - 1);
    const Int16 century = Div16(previous, 100);
    const Int16 inCentury = Mod16(previous, 100);
    return Wrap16(Div16(inCentury, 4) + Div16(century, 4) + 5 * century + inCentury + 28);
  }
};

// The month and the day of the month of a day-of-year.
constexpr MonthAndDay MonthAndDayFromDayOfYear(Int16 year, Int16 dayOfYear) {
  return CalendarYear(year).MonthAndDayOf(dayOfYear);
}

// The month (1..12 for real days) of a day-of-year.
constexpr Int16 MonthFromDayOfYear(Int16 year, Int16 dayOfYear) {
  return MonthAndDayFromDayOfYear(year, dayOfYear).month;
}

// The day of the month of a day-of-year.
constexpr Int16 DayFromDayOfYear(Int16 year, Int16 dayOfYear) {
  return MonthAndDayFromDayOfYear(year, dayOfYear).dayOfMonth;
}

// Rounds toward minus infinity, unlike Div16.
constexpr std::int32_t FloorDiv(std::int32_t dividend, std::int32_t divisor) {
  const std::int32_t quotient = dividend / divisor;
  return (dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The day-of-year of a month and day. Days past the month's end count on
// (31 April is day 121). Throws error 6 when the day is so large that the
// result leaves the 16-bit range before the leap day is added.
constexpr Int16 DayOfYear(Int16 year, Int16 month, Int16 day) {
  const Int16 afterFebruary = Div16(Wrap16(month + 10), 13);  // 0 for January and February
  const Int16 scaled = Wrap16(611 * month + 1222);            // 611 x (month + 2), wraps above 51
  // The real-number step d + x/20 - 2q - 91, rounded down, in exact integers.
  const std::int32_t whole = day + FloorDiv(scaled, 20) - 2 * afterFebruary - 91;
  if (whole < kInt16Min || whole > kInt16Max) {
    throw Failure{ErrorNumber::kOverflow, FailurePlace::kDayOfYearRange};
  }
  return Wrap16(whole + afterFebruary * IsLeapYear(year));
}

// DayOfYear(year, month, 0) for the months 1 to 12 of one year, reckoned
// once for a run of many dates. For those months and a day of 0 to 99 the
// formula is the day plus that start, with no overflow on the way.
struct MonthStarts {
  std::array<Int16, 13> day{};  // index 0 unused

  constexpr explicit MonthStarts(Int16 year) {
    for (Int16 month = 1; month <= 12; ++month) day.at(static_cast<std::size_t>(month)) = DayOfYear(year, month, 0);
  }

  // DayOfYear(year, month, dayOfMonth), for any month and day.
  constexpr Int16 DayOfYearOf(Int16 year, Int16 month, Int16 dayOfMonth) const {
    if (month >= 1 && month <= 12 && dayOfMonth >= 0 && dayOfMonth <= 99) {
      return Wrap16(day[static_cast<std::size_t>(month)] + dayOfMonth);
    }
    return DayOfYear(year, month, dayOfMonth);
  }
};

// The weekday of a day-of-year: 0 Sunday, 1 Monday, ..., 6 Saturday.
constexpr Int16 WeekdayOf(Int16 year, Int16 dayOfYear) { return CalendarYear(year).WeekdayOf(dayOfYear); }

static_assert(WeekdayOf(2024, 1) == 1, "1 January 2024 was a Monday");
static_assert(MonthStarts(2023).DayOfYearOf(2023, 3, 1) == 60 && MonthStarts(2024).DayOfYearOf(2024, 3, 1) == 61);
static_assert(DayOfYear(2024, 12, 31) == 366 && MonthFromDayOfYear(2024, 366) == 12 &&
              DayFromDayOfYear(2024, 366) == 31);

}  // namespace tagesblick
