/*
 * Pins down the weekday label twice: as raw bytes and as the cells a terminal would show. One
 * table of seven consecutive days of January 2024 feeds both checks, the first comparing strings,
 * the second printing the label into a console and decoding the output. The remaining tests take
 * dates from other years and the colour part by itself.
 */
#include "console/weekday_label.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/cells.h"
#include "console/print_coloured.h"
#include "console/text_console.h"

namespace tagesblick {
namespace {

struct LabelCase {
  Int16 day;               // of 2024; 7 January was a Sunday
  std::string_view other;  // any line but today's
  std::string_view today;
  std::string_view name;
  // Console colours, not escape codes: today's is the other one plus 8, as 4 becomes 12 when the
  // sequence starts with 1 instead of 0.
  int otherColour;
  int todayColour;
};

// The padding stands before the escape sequence and fills the name up to ten columns: Montag has 6
// letters and so 4 blanks, Donnerstag has 10 and none.
const LabelCase kWeek[] = {
    {7, "   \x1b[0;31mSonntag", "   \x1b[1;31mSonntag", "Sonntag", 4, 12},
    {8, "    \x1b[0;32mMontag", "    \x1b[1;32mMontag", "Montag", 2, 10},
    {9, "  \x1b[0;32mDienstag", "  \x1b[1;32mDienstag", "Dienstag", 2, 10},
    {10, "  \x1b[0;32mMittwoch", "  \x1b[1;32mMittwoch", "Mittwoch", 2, 10},
    {11, "\x1b[0;32mDonnerstag", "\x1b[1;32mDonnerstag", "Donnerstag", 2, 10},
    {12, "   \x1b[0;32mFreitag", "   \x1b[1;32mFreitag", "Freitag", 2, 10},
    {13, "   \x1b[0;32;40mSamstag", "   \x1b[1;32;40mSamstag", "Samstag", 2, 10},
};

TEST(WeekdayLabel, ExactBytesForEachWeekday) {
  for (const LabelCase& c : kWeek) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WeekdayLabel(2024, c.day, 0), c.today);
    // Only 0 means today. The two ends of Int16 are included because -32768 has no positive
    // counterpart in that type.
    for (const Int16 counter : {Int16{1}, Int16{-1}, Int16{5}, Int16{-32768}, Int16{32767}}) {
      SCOPED_TRACE(counter);
      EXPECT_EQ(WeekdayLabel(2024, c.day, counter), c.other);
    }
  }
}

TEST(WeekdayLabel, TenColumnsOnTheScreenAfterBlanksInThePreviousColour) {
  for (const LabelCase& c : kWeek) {
    for (const Int16 counter : {Int16{0}, Int16{1}}) {
      SCOPED_TRACE(std::string(c.name) + (counter == 0 ? " today" : ""));
      TextConsole console;
      console.mode = ConsoleMode::kTerminal;
      ConsoleSetForeground(console, 3);  // what an earlier line left
      PrintColoured(console, WeekdayLabel(2024, c.day, counter));
      const std::vector<ScreenRow> rows = DecodeScreen(console.output.View());
      ASSERT_EQ(rows.size(), 2u);
      // The blanks come before the colour change, so they keep colour 3. For Montag that is 4
      // cells in 3, then 6 cells in 2 or 10.
      ScreenRow expected = CellsOf(std::string(10 - c.name.size(), ' '), 3);
      const ScreenRow name = CellsOf(c.name, counter == 0 ? c.todayColour : c.otherColour);
      expected.insert(expected.end(), name.begin(), name.end());
      EXPECT_EQ(rows[0], expected);
      EXPECT_EQ(rows[0].size(), 10u);
    }
  }
}

TEST(WeekdayLabel, NamesTheWeekdayOfTheDate) {
  struct Case {
    Int16 year;
    Int16 day;
    std::string_view label;
  };
  // Day 366 is 31 December, there because 2000 is a leap year; day 60 of 2024 is 31 + 29.
  const Case cases[] = {
      {1999, 1, "   \x1b[0;32mFreitag"},
      {2000, 366, "   \x1b[0;31mSonntag"},
      {2023, 1, "   \x1b[0;31mSonntag"},
      {2024, 60, "\x1b[0;32mDonnerstag"},  // 29 February
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " day " + std::to_string(c.day));
    EXPECT_EQ(WeekdayLabel(c.year, c.day, 3), c.label);
  }
}

TEST(WeekdayColour, IsTheWorkingDaysColourPart) { EXPECT_EQ(WeekdayColour(), ";32m"); }

}  // namespace
}  // namespace tagesblick
