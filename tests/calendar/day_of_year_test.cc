/*
 * Checks the day-of-year conversions, the weekday and the leap flag in two ways. A sweep compares
 * real dates with std::chrono as an independent calendar. The tables after it pin exact results,
 * also for months and day numbers that no calendar has, so a rewritten formula that agrees on real
 * dates can still fail here.
 */
#include "calendar/day_of_year.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "text/failure.h"

namespace tagesblick {
namespace {

namespace chr = std::chrono;

constexpr int kMaxReports = 10;  // a broken formula fails on millions of days

// Every date of the years 1 to 32767, the whole positive range of the 16-bit
// year, against std::chrono: the day-of-year and back, the weekday and the
// leap flag.
TEST(DayOfYear, EveryDateAgreesWithGregorianCalendar) {
  int reports = 0;
  // Counts every mismatch but prints only the first kMaxReports, so the full total still reaches
  // the check at the end.
  const auto report = [&reports](int year, unsigned month, unsigned day, const char* what, int got, int want) {
    if (++reports <= kMaxReports) {
      ADD_FAILURE() << year << "-" << month << "-" << day << ": " << what << " gave " << got << ", want " << want;
    }
  };
  // The counter is an int: a 16-bit one could never exceed kInt16Max, and the loop would not end.
  for (int y = 1; y <= kInt16Max; ++y) {
    const chr::year year{y};
    const Int16 year16 = static_cast<Int16>(y);
    // Day n of the year is this date plus n days, so n = 1 gives 1 January without a correction by
    // one.
    const chr::sys_days newYearsEve = chr::sys_days{year / chr::January / 1} - chr::days{1};
    const int leap = year.is_leap() ? 1 : 0;
    if (IsLeapYear(year16) != leap) report(y, 0, 0, "IsLeapYear", IsLeapYear(year16), leap);
    const int length = 365 + leap;
    for (int n = 1; n <= length; ++n) {
      const chr::sys_days date = newYearsEve + chr::days{n};
      const chr::year_month_day ymd{date};
      const unsigned m = static_cast<unsigned>(ymd.month());
      const unsigned d = static_cast<unsigned>(ymd.day());
      const Int16 n16 = static_cast<Int16>(n);
      // c_encoding runs from 0 for Sunday to 6 for Saturday, the numbering expected of WeekdayOf.
      const int weekday = static_cast<int>(chr::weekday{date}.c_encoding());
      const int dayOfYear = DayOfYear(year16, static_cast<Int16>(m), static_cast<Int16>(d));
      if (dayOfYear != n) report(y, m, d, "DayOfYear", dayOfYear, n);
      // Both inverse functions get n itself, not the result of DayOfYear, so mistakes in the two
      // directions cannot cancel out.
      const int month = MonthFromDayOfYear(year16, n16);
      if (month != static_cast<int>(m)) report(y, m, d, "MonthFromDayOfYear", month, static_cast<int>(m));
      const int day = DayFromDayOfYear(year16, n16);
      if (day != static_cast<int>(d)) report(y, m, d, "DayFromDayOfYear", day, static_cast<int>(d));
      const int weekdayOf = WeekdayOf(year16, n16);
      if (weekdayOf != weekday) report(y, m, d, "WeekdayOf", weekdayOf, weekday);
    }
  }
  EXPECT_EQ(reports, 0);
}

TEST(IsLeapYear, GregorianRule) {
  struct Case {
    Int16 year;
    Int16 leap;
  };
  // A negative year is leap only by the 400 rule: its remainders are negative.
  const Case cases[] = {{1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}, {2400, 1}, {0, 1}, {-4, 0}, {-400, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(IsLeapYear(c.year), c.leap);
  }
}

TEST(DayOfYear, DaysThatDoNotExistCountOn) {
  struct Case {
    Int16 year;
    Int16 month;
    Int16 day;
    Int16 dayOfYear;
  };
  // 1 December 2023 is day 335, so its "day 99" is 335 + 98 = 433, and month 13 begins at 365 + 1
  // = 366. Day 0 of month 0 is -30, which puts day 30 of that month at 0, the day before 1
  // January.
  const Case cases[] = {
      {2023, 1, 1, 1},     {2023, 2, 28, 59},    {2024, 2, 29, 60},       {2023, 3, 1, 60},    {2024, 3, 1, 61},
      {2023, 12, 31, 365}, {2024, 12, 31, 366},  {2023, 2, 29, 60},       {2023, 2, 30, 61},   {2023, 4, 31, 121},
      {2023, 1, 32, 32},   {2023, 1, 0, 0},      {2023, 0, 0, -30},       {2023, 12, 99, 433}, {2024, 12, 99, 434},
      {2023, 13, 1, 366},  {2023, 99, 99, -200}, {2023, 1, 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.dayOfYear);
  }
}

TEST(DayOfYear, DayNearInt16LimitOverflows) {
  // January is left out because its day 32767 is day-of-year 32767, which still fits. From
  // February on the sum passes the limit: 31 + 32767 = 32798.
  for (Int16 month = 2; month <= 12; ++month) {
    SCOPED_TRACE(month);
    std::optional<Failure> failure;
    try {
      DayOfYear(2023, month, 32767);
    } catch (const Failure& caught) {
      failure = caught;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, ErrorNumber::kOverflow);
    EXPECT_EQ(failure->place, FailurePlace::kDayOfYearRange);
  }
}

TEST(MonthFromDayOfYear, RunsOnPastTheYear) {
  struct Case {
    Int16 year;
    Int16 dayOfYear;
    Int16 month;
    Int16 day;
  };
  // Month 13 has 30 days here: it begins at 366, and 396 is already the first of month 14.
  const Case cases[] = {
      {2023, 59, 2, 28},
      {2023, 60, 3, 1},
      {2024, 60, 2, 29},
      {2024, 366, 12, 31},
      {2023, 366, 13, 1},
      {2023, 367, 13, 2},
      {2023, 396, 14, 1},
      {2023, 0, 0, 30},
      {2023, -1, 0, 29},
      {2023, -25, 0, 5},
      // 20 x t wraps to 16 bits before it is divided.
      {2023, 2000, -40, 3253},
      {2023, 31453, -42, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.dayOfYear << " of " << c.year);
    EXPECT_EQ(MonthFromDayOfYear(c.year, c.dayOfYear), c.month);
    EXPECT_EQ(DayFromDayOfYear(c.year, c.dayOfYear), c.day);
  }
}

TEST(WeekdayOf, LinearInTheDay) {
  struct Case {
    Int16 year;
    Int16 dayOfYear;
    Int16 weekday;
  };
  // Day -30 of year 1 lies 31 days before a Monday, which is a Friday (5); the negative remainder
  // shows it as 5 - 7 = -2.
  const Case cases[] = {
      {2024, 1, 1},
      {2000, 1, 6},
      {1999, 1, 5},
      {2023, 366, 1},
      {2023, 0, 6},
      {2023, -6, 0},
      // A negative sum, also one that wraps past 32767, leaves a negative remainder.
      {1, -30, -2},
      {2023, 32675, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.dayOfYear << " of " << c.year);
    EXPECT_EQ(WeekdayOf(c.year, c.dayOfYear), c.weekday);
  }
}

}  // namespace
}  // namespace tagesblick
