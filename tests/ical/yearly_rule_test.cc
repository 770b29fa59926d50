/*
 * Checks the yearly rules made from a day of the year in a common and in a leap year, for which
 * 2023 and 2024 stand throughout. A table spells out rule, start, end and extra date as text, for
 * which the two Text overloads turn the results into strings. A sweep over many written dates then
 * expands each rule with RuleDay, a separate reckoning on std::chrono, and compares it with the
 * listing's day year by year. The last tests cover pairs of days that give no rule and the choice
 * of the start year.
 */
#include "ical/yearly_rule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

// Year 0 marks a date that is not there, as with the extra date of most rules.
std::string Text(const RuleDate& date) {
  if (date.year == 0) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// A plain date rule prints no value, since its month and day come from the start. For the end of
// February the value is negative: -1 is the last day, -2 the one before.
std::string Text(const YearlyRule& rule) {
  switch (rule.form) {
    case RuleForm::kDate: return "FREQ=YEARLY";
    case RuleForm::kEndOfFebruary: return "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=" + std::to_string(rule.value);
    case RuleForm::kDayOfYear: return "FREQ=YEARLY;BYYEARDAY=" + std::to_string(rule.value);
  }
  // Reached only when the form holds none of the three enumerators, as each case returns.
  return "?";
}

// The days come from the listing's own reckoning of the written date, as the
// reader gives them: DayOfYear in a common and in a leap year.
TEST(YearlyRuleOf, WrittenDates) {
  struct Case {
    const char* written;
    Int16 day, month, startYear;
    const char* rule;
    const char* start;  // DTSTART
    const char* end;    // DTEND
    const char* extra;  // RDATE
  };
  // Take 29.02.1980: the written date is day 60 in both kinds of year, which is 1 March in a
  // common year and 29 February in a leap year, so only a day-of-year rule fits. As 1980 is a leap
  // year, the start moves to 1 March 1981 and 29 February 1980 is kept as the extra date. With
  // 1958, a common year, nothing moves and no extra date is needed.
  const Case cases[] = {
      {"03.01.1958", 3, 1, 1958, "FREQ=YEARLY", "19580103", "19580104", "-"},
      {"01.01.", 1, 1, 2000, "FREQ=YEARLY", "20000101", "20000102", "-"},
      {"28.02.", 28, 2, 2000, "FREQ=YEARLY", "20000228", "20000229", "-"},
      {"28.02.1970", 28, 2, 1970, "FREQ=YEARLY", "19700228", "19700301", "-"},
      {"01.03.", 1, 3, 2000, "FREQ=YEARLY", "20000301", "20000302", "-"},
      {"31.04.: 1 May", 31, 4, 1985, "FREQ=YEARLY", "19850501", "19850502", "-"},
      {"00.05.: 30 April", 0, 5, 2000, "FREQ=YEARLY", "20000430", "20000501", "-"},
      {"31.06.: 1 July", 31, 6, 2000, "FREQ=YEARLY", "20000701", "20000702", "-"},
      {"31.09.", 31, 9, 2000, "FREQ=YEARLY", "20001001", "20001002", "-"},
      {"31.11.", 31, 11, 2000, "FREQ=YEARLY", "20001201", "20001202", "-"},
      {"32.01.: 1 February", 32, 1, 2000, "FREQ=YEARLY", "20000201", "20000202", "-"},
      {"00.02.: 31 January", 0, 2, 2000, "FREQ=YEARLY", "20000131", "20000201", "-"},
      {"31.12.1990: the end in the next year", 31, 12, 1990, "FREQ=YEARLY", "19901231", "19910101", "-"},
      {"00.03.: the last day of February", 0, 3, 2000, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "20000229", "20000301",
       "-"},
      {"00.03.1970", 0, 3, 1970, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "19700228", "19700301", "-"},
      {"-1.03.1970", -1, 3, 1970, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-2", "19700227", "19700228", "-"},
      {"-9.03.", -9, 3, 2000, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-10", "20000220", "20000221", "-"},
      {"29.02.1958 from a common year", 29, 2, 1958, "FREQ=YEARLY;BYYEARDAY=60", "19580301", "19580302", "-"},
      {"29.02.1980: from the next common year, with its own day", 29, 2, 1980, "FREQ=YEARLY;BYYEARDAY=60", "19810301",
       "19810302", "19800229"},
      {"29.02.2024", 29, 2, 2024, "FREQ=YEARLY;BYYEARDAY=60", "20250301", "20250302", "20240229"},
      {"29.02. without a year", 29, 2, 2000, "FREQ=YEARLY;BYYEARDAY=60", "20010301", "20010302", "20000229"},
      {"30.02.2024", 30, 2, 2024, "FREQ=YEARLY;BYYEARDAY=61", "20250302", "20250303", "20240301"},
      {"31.02.", 31, 2, 2000, "FREQ=YEARLY;BYYEARDAY=62", "20010303", "20010304", "20000302"},
      {"32.02.: 4 March in a common year", 32, 2, 1970, "FREQ=YEARLY;BYYEARDAY=63", "19700304", "19700305", "-"},
      {"99.02.", 99, 2, 2000, "FREQ=YEARLY;BYYEARDAY=130", "20010510", "20010511", "20000509"},
      {"60.01.", 60, 1, 2000, "FREQ=YEARLY;BYYEARDAY=60", "20010301", "20010302", "20000229"},
      {"99.01.", 99, 1, 1999, "FREQ=YEARLY;BYYEARDAY=99", "19990409", "19990410", "-"},
      {"90.00.", 90, 0, 2000, "FREQ=YEARLY;BYYEARDAY=60", "20010301", "20010302", "20000229"},
      {"99.00.", 99, 0, 2001, "FREQ=YEARLY;BYYEARDAY=69", "20010310", "20010311", "-"},
      {"31.12.", 31, 12, 2023, "FREQ=YEARLY", "20231231", "20240101", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // DayOfYear takes the month before the day, the reverse of the order in the table.
    const auto rule = YearlyRuleOf(DayOfYear(2023, c.month, c.day), DayOfYear(2024, c.month, c.day), c.startYear);
    // Ends the test here, because reading an empty optional below would be undefined.
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(Text(*rule), c.rule);
    EXPECT_EQ(Text(rule->start), c.start);
    EXPECT_EQ(Text(rule->end), c.end);
    EXPECT_EQ(Text(rule->extra), c.extra);
  }
}

// The day a rule gives in `year`, expanded the way RFC 5545 defines each
// form, with std::chrono as the calendar.
std::chrono::year_month_day RuleDay(const YearlyRule& rule, int year) {
  using namespace std::chrono;
  // The type needs its full name, as the parameter hides std::chrono::year.
  const std::chrono::year y{year};
  switch (rule.form) {
    case RuleForm::kDate: return y / static_cast<unsigned>(rule.start.month) / static_cast<unsigned>(rule.start.day);
    // The value -1 has to add no days to the last of February, hence the + 1; -10 goes nine days
    // back, to the 19th in a common year and the 20th in a leap year.
    case RuleForm::kEndOfFebruary: return year_month_day{sys_days{y / February / last} + days{rule.value + 1}};
    case RuleForm::kDayOfYear: break;
  }
  // Day 0 of January is no valid date, but sys_days turns it into the 31 December before, so that
  // day 1 lands on 1 January and day 60 on 1 March or, in a leap year, 29 February.
  return year_month_day{sys_days{y / January / 0} + days{rule.value}};
}

// Every written date that the listing shows in both kinds of year: its rule
// gives the listing's day in every year of a 400-year cycle and in the start
// year. A plain rule stands where the listing's dates are the same in both
// kinds of year, the end of February counted back where they are as far from
// it, a day-of-year rule wherever else, with its start on a common year's
// date; no rule counts days back from the year's end.
TEST(YearlyRuleOf, EveryWrittenDateOnTheListingsDay) {
  using namespace std::chrono;
  int checked = 0;
  // Months and days run well past the calendar on both sides, since a written date may overflow
  // into the next month or fall back into the one before.
  for (Int16 month = -1; month <= 14; ++month) {
    for (Int16 day = -9; day <= 99; ++day) {
      const Int16 common = DayOfYear(2023, month, day);
      const Int16 leap = DayOfYear(2024, month, day);
      if (common < 1 || common > 365 || leap < 1 || leap > 366) continue;
      SCOPED_TRACE(std::to_string(day) + "." + std::to_string(month) + ".");
      const MonthAndDay commonDate = MonthAndDayFromDayOfYear(2023, common);
      const MonthAndDay leapDate = MonthAndDayFromDayOfYear(2024, leap);
      const bool sameDate = commonDate.month == leapDate.month && commonDate.dayOfMonth == leapDate.dayOfMonth;
      // Both sides count the days left in February: the 19th of a common year and the 20th of a
      // leap year are each nine days from its end.
      const bool sameFromFebruarysEnd =
          commonDate.month == 2 && leapDate.month == 2 && 28 - commonDate.dayOfMonth == 29 - leapDate.dayOfMonth;
      // The first two conditions cannot both hold, because one and the same date in February is a
      // day further from the end in a leap year.
      const RuleForm form = sameDate               ? RuleForm::kDate
                            : sameFromFebruarysEnd ? RuleForm::kEndOfFebruary
                                                   : RuleForm::kDayOfYear;
      // Two common and two leap years; 2100 is the common one that a bare division by four would
      // get wrong.
      for (const Int16 startYear : {Int16{1970}, Int16{2000}, Int16{2024}, Int16{2100}}) {
        const auto rule = YearlyRuleOf(common, leap, startYear);
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(rule->form, form);
        EXPECT_GT(rule->value, -29);
        if (rule->form == RuleForm::kDayOfYear) {
          EXPECT_EQ(IsLeapYear(rule->start.year), 0);
          // IsLeapYear is used as a number here: 2024 + 1 gives 2025, while 1970 + 0 stays.
          EXPECT_EQ(rule->start.year, startYear + IsLeapYear(startYear));
          EXPECT_EQ(rule->extra.year, IsLeapYear(startYear) == 1 ? startYear : 0);
        } else {
          EXPECT_EQ(rule->start.year, startYear);
          EXPECT_EQ(rule->extra.year, 0);
        }
        const year_month_day start{year{rule->start.year}, std::chrono::month{static_cast<unsigned>(rule->start.month)},
                                   std::chrono::day{static_cast<unsigned>(rule->start.day)}};
        // The start must be a day that the rule itself gives, because calendars count DTSTART as
        // the first occurrence; otherwise a stray day would show.
        EXPECT_EQ(start, RuleDay(*rule, rule->start.year));
        const year_month_day end{year{rule->end.year}, std::chrono::month{static_cast<unsigned>(rule->end.month)},
                                 std::chrono::day{static_cast<unsigned>(rule->end.day)}};
        // DTEND is exclusive, so an event of one whole day ends on the day after.
        EXPECT_EQ(sys_days{end}, sys_days{start} + days{1});
        for (int y = 2000; y < 2400; ++y) {
          const year_month_day shown{sys_days{year{y} / January / 0} + days{IsLeapYear(Int16(y)) ? leap : common}};
          // An ASSERT, so that a wrong rule stops at its first bad year instead of reporting up to
          // 400 of them.
          ASSERT_EQ(RuleDay(*rule, y), shown) << y;
        }
        if (rule->extra.year != 0) {
          const year_month_day extra{year{rule->extra.year},
                                     std::chrono::month{static_cast<unsigned>(rule->extra.month)},
                                     std::chrono::day{static_cast<unsigned>(rule->extra.day)}};
          // The extra date fills in the leap start year, which the rule skips by starting a year
          // later.
          EXPECT_EQ(sys_days{extra}, sys_days{year{startYear} / January / 0} + days{leap});
        }
        ++checked;
      }
    }
  }
  // Guards against the skip above letting nearly everything through unchecked: with four start
  // years to a date, more than 400 written dates must have been tried.
  EXPECT_GT(checked, 4 * 400);
}

// The first argument is the day in a common year and the second the day in a leap year, with 0 for
// a date not shown there. The last pair has both days in range, but forty apart.
TEST(YearlyRuleOf, NoRuleForAnEntryMissingInAKindOfYear) {
  EXPECT_FALSE(YearlyRuleOf(60, 0, 2000));  // 29.02. after 01.03.: never in a leap year
  EXPECT_FALSE(YearlyRuleOf(0, 61, 2000));
  EXPECT_FALSE(YearlyRuleOf(100, 140, 2000));  // days of two different dates
}

// The current year itself still counts as a birth year, the one after it does not.
TEST(StartYearOf, BirthYearOrTheLeapYear2000) {
  EXPECT_EQ(StartYearOf(1958, 2026), 1958);
  EXPECT_EQ(StartYearOf(2026, 2026), 2026);
  EXPECT_EQ(StartYearOf(2027, 2026), 2000);  // a year still to come
  EXPECT_EQ(StartYearOf(999, 2026), 2000);
  EXPECT_EQ(StartYearOf(0, 2026), 2000);
}

}  // namespace
}  // namespace tagesblick
