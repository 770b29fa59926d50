#include "ical/yearly_rule.h"

#include <gtest/gtest.h>

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

// The days come from the listing's own reckoning of the written date, as the
// reader gives them: DayOfYear in a common and in a leap year.
TEST(YearlyRuleOf, WrittenDates) {
  struct Case {
    const char* written;
    Int16 day, month, startYear;
    YearlyRule rule;
  };
  const Case cases[] = {
      {"03.01.1958", 3, 1, 1958, {1958, 1, 3, 0}},
      {"28.02.", 28, 2, 2000, {2000, 2, 28, 0}},
      {"29.02.1980: day 60 of every year, Feb 29 or Mar 1", 29, 2, 1980, {1980, 2, 29, 60}},
      {"29.02.1958 from a common year", 29, 2, 1958, {1958, 3, 1, 60}},
      {"30.02.", 30, 2, 2000, {2000, 3, 1, 61}},
      {"60.01.", 60, 1, 2000, {2000, 2, 29, 60}},
      {"00.03.: the last day of February", 0, 3, 2000, {2000, 2, 29, -307}},
      {"00.03.1970", 0, 3, 1970, {1970, 2, 28, -307}},
      {"01.03.", 1, 3, 2000, {2000, 3, 1, 0}},
      {"31.04.: 1 May", 31, 4, 1985, {1985, 5, 1, 0}},
      {"00.05.: 30 April", 0, 5, 2000, {2000, 4, 30, 0}},
      {"31.12.", 31, 12, 2023, {2023, 12, 31, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const auto rule = YearlyRuleOf(DayOfYear(2023, c.month, c.day), DayOfYear(2024, c.month, c.day), c.startYear);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->startYear, c.rule.startYear);
    EXPECT_EQ(rule->startMonth, c.rule.startMonth);
    EXPECT_EQ(rule->startDay, c.rule.startDay);
    EXPECT_EQ(rule->byYearDay, c.rule.byYearDay);
  }
}

TEST(YearlyRuleOf, NoRuleForAnEntryMissingInAKindOfYear) {
  EXPECT_FALSE(YearlyRuleOf(60, 0, 2000));  // 29.02. after 01.03.: never in a leap year
  EXPECT_FALSE(YearlyRuleOf(0, 61, 2000));
  EXPECT_FALSE(YearlyRuleOf(100, 140, 2000));  // days of two different dates
}

TEST(StartYearOf, BirthYearOrTheLeapYear2000) {
  EXPECT_EQ(StartYearOf(1958, 2026), 1958);
  EXPECT_EQ(StartYearOf(2026, 2026), 2026);
  EXPECT_EQ(StartYearOf(2027, 2026), 2000);  // a year still to come
  EXPECT_EQ(StartYearOf(999, 2026), 2000);
  EXPECT_EQ(StartYearOf(0, 2026), 2000);
}

}  // namespace
}  // namespace tagesblick
