/*
 * Checks how a listing finds its first day: a clock text becomes today's date, and WindowStart
 * takes the span off it, returns the day number and leaves in the state the year that day falls
 * in.
 */
#include "driver/window_start.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

TEST(TodayFromClockText, ReadsMonthDayYearByPosition) {
  const CivilDate today = TodayFromClockText("12-21-2024");
  EXPECT_EQ(today.year, 2024);
  EXPECT_EQ(today.month, 12);
  EXPECT_EQ(today.day, 21);
}

TEST(TodayFromClockText, ClockBefore1999IsFirstOfJanuary1999) {
  const CivilDate today = TodayFromClockText("06-01-1995");
  EXPECT_EQ(today.year, 1999);
  EXPECT_EQ(today.month, 1);
  EXPECT_EQ(today.day, 1);
  // 1999 itself is taken as read, so the month stays 6.
  EXPECT_EQ(TodayFromClockText("06-01-1999").month, 6);
}

TEST(WindowStart, StartYearAndDay) {
  struct Case {
    CivilDate today;
    Int16 span;
    Int16 year;
    Int16 start;
  };
  // The start is today's day number less the span, moved by whole years until it lies within one.
  // 10 April 2024 is day 101: 101 - 466 = -365, plus 365 for 2023 is 0, still no day, plus 365 for
  // 2022 is 365.
  const Case cases[] = {
      {{2024, 4, 10}, 5, 2024, 96},  // 5 April
      {{2024, 1, 3}, 5, 2023, 363},  // 29 December 2023
      {{2024, 1, 5}, 5, 2023, 365},  // 31 December 2023
      {{2024, 3, 1}, 60, 2024, 1},     {{2024, 3, 1}, 61, 2023, 365}, {{2024, 12, 31}, 5, 2024, 361},
      {{2024, 4, 10}, 365, 2023, 101},  // 11 April 2023: the year back holds 29 February
      {{1999, 1, 1}, 5, 1998, 361},     // what a 1995 clock gives
      {{2024, 4, 10}, -3, 2024, 104},   // 13 April
      {{2024, 4, 10}, 466, 2022, 365},  // more than a year back: 31 December 2022
      {{2024, 4, 10}, 500, 2022, 331},  // 27 November 2022
      {{2024, 12, 29}, -5, 2025, 3},    // 3 January 2025
      {{2024, 12, 31}, -366, 2026, 1},  // 1 January 2026, two changes of year ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.today.day << "." << c.today.month << "." << c.today.year << " span "
                                    << c.span);
    ListingState state;
    state.span = c.span;
    EXPECT_EQ(WindowStart(state, c.today), c.start);
    EXPECT_EQ(state.year, c.year);
    EXPECT_EQ(state.span, c.span);
  }
}

}  // namespace
}  // namespace tagesblick
