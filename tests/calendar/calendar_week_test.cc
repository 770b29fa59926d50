#include "calendar/calendar_week.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

#include "calendar/day_of_year.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

namespace chr = std::chrono;

constexpr int kMaxReports = 10;

// The ISO 8601 week of a date, found without the program's formulas: the
// week belongs to the year of its Thursday and counts from that year's first.
int IsoWeek(chr::sys_days monday) {
  const chr::sys_days thursday = monday + chr::days{3};
  const chr::year isoYear = chr::year_month_day{thursday}.year();
  const auto daysIntoYear = (thursday - chr::sys_days{isoYear / chr::January / 1}).count();
  return static_cast<int>(daysIntoYear / 7 + 1);
}

// Year 32767 is left out: the Thursday after its last Monday lies beyond the
// range of std::chrono::year.
TEST(CalendarWeek, EveryMondayIsTheIsoWeek) {
  int reports = 0;
  for (int y = 1; y < kInt16Max; ++y) {
    const chr::year year{y};
    for (chr::sys_days monday{year / chr::January / chr::Monday[1]};; monday += chr::weeks{1}) {
      const chr::year_month_day date{monday};
      if (date.year() != year) break;
      const auto day = static_cast<Int16>(static_cast<unsigned>(date.day()));
      const auto month = static_cast<Int16>(static_cast<unsigned>(date.month()));
      const int week = CalendarWeek(day, month, static_cast<Int16>(y));
      const int want = IsoWeek(monday);
      if (week != want && ++reports <= kMaxReports) {
        ADD_FAILURE() << day << "." << month << "." << y << ": week " << week << ", want " << want;
      }
    }
  }
  EXPECT_EQ(reports, 0);
}

struct DateCase {
  Int16 day;
  Int16 month;
  Int16 year;
  Int16 week;
};

void CheckDates(std::initializer_list<DateCase> cases) {
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
    EXPECT_EQ(CalendarWeek(c.day, c.month, c.year), c.week);
  }
}

TEST(CalendarWeek, StartOfTheYear) {
  CheckDates({
      {1, 1, 2024, 1},  // the year begins on a Monday
      {8, 1, 2024, 2},
      {2, 1, 2023, 1},  // on a Sunday
      {4, 1, 2021, 1},  // on a Friday
      {3, 1, 2022, 1},  // on a Saturday
  });
}

TEST(CalendarWeek, EndOfTheYear) {
  CheckDates({
      {27, 12, 2021, 52},
      {28, 12, 2020, 53},
      {28, 12, 2026, 53},
      {27, 12, 2032, 53},  // a leap year that began on a Thursday
      {30, 12, 2024, 1},
      {29, 12, 2025, 1},
      {31, 12, 2029, 1},
  });
}

// Days that are no Mondays but fall before the year's first Monday take the
// previous year's last week.
TEST(CalendarWeek, DaysBeforeTheFirstMondayOfTheYear) {
  CheckDates({
      {1, 1, 2021, 53},  // Friday; 2020 ended on a Thursday
      {3, 1, 2021, 53},  // Sunday
      {1, 1, 2022, 52},  // Saturday
  });
}

// Mondays handed over with a day-of-year outside their year, as month and
// day of the month worked out from that day number.
TEST(CalendarWeek, MondaysOutsideTheYearCountOn) {
  struct Case {
    Int16 year;
    Int16 dayOfYear;
    Int16 week;
  };
  const Case cases[] = {
      {2025, -1, 1},                     // 30 December 2024, in the week of 1 January 2025
      {2025, -8, 52},                    // 23 December 2024, the last Monday before week 1
      {2025, -15, -1},                   // 16 December 2024
      {2025, -22, -2}, {2021, -3, 53},   // 28 December 2020: 2021 begins on a Friday
      {2021, -10, -1},                   // 21 December 2020
      {2023, 366, 1},                    // 1 January 2024, 2023 ended on a Sunday
      {2024, 372, 54},                   // 6 January 2025
      {2024, 379, 55}, {2020, 370, 54},  // 4 January 2021, after 2020's week 53
      {2021, 368, 53},                   // 3 January 2022: 2021 ended on a Friday, so 53 stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.dayOfYear << " of " << c.year);
    ASSERT_EQ(WeekdayOf(c.year, c.dayOfYear), 1);
    const Int16 month = MonthFromDayOfYear(c.year, c.dayOfYear);
    const Int16 day = DayFromDayOfYear(c.year, c.dayOfYear);
    EXPECT_EQ(CalendarWeek(day, month, c.year), c.week);
  }
}

TEST(CalendarWeek, DayNumberNearInt16LimitOverflows) {
  const Int16 year = 2023;
  const Int16 dayOfYear = 31453;  // a Monday whose day of the month is -32768
  ASSERT_EQ(WeekdayOf(year, dayOfYear), 1);
  const Int16 month = MonthFromDayOfYear(year, dayOfYear);
  const Int16 day = DayFromDayOfYear(year, dayOfYear);
  ASSERT_EQ(day, -32768);
  std::optional<Failure> failure;
  try {
    CalendarWeek(day, month, year);
  } catch (const Failure& caught) {
    failure = caught;
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, ErrorNumber::kOverflow);
  EXPECT_EQ(failure->place, FailurePlace::kDayOfYearRange);
}

TEST(CalendarWeekText, CyanKwAndNumberWithoutBlank) {
  struct Case {
    Int16 day;
    Int16 month;
    Int16 year;
    std::string text;
  };
  const Case cases[] = {
      {26, 2, 2024, "\x1b[36m KW9"},
      {28, 12, 2020, "\x1b[36m KW53"},
      {1, 1, 2024, "\x1b[36m KW1"},
      {16, 12, 2024, "\x1b[36m KW51"},
      // 16 December 2024 as day -15 of 2025, that is day 15 of its month 0.
      {15, 0, 2025, "\x1b[36m KW-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
    EXPECT_EQ(CalendarWeekText(c.day, c.month, c.year), c.text);
  }
  EXPECT_EQ(CalendarWeekText(26, 2, 2024).size(), 9u);
}

}  // namespace
}  // namespace tagesblick
