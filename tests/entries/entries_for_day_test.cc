/*
 * Lists single days from small or generated entry lists and compares the text of each day and the
 * reading state left behind. Many tests build a ListingState with StateOver and let ExpectDays
 * step its day upward, because the state carries one line read ahead, with its day number and
 * birth year, from call to call. After a change of year RestartEntries has to run before January
 * can be listed again. One test holds EntriesForDay and its form without AVX2 against the reading
 * by rules, and the last one reads from a pipe, which cannot be started over.
 */
#include "entries/entries_for_day.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

using namespace std::string_literals;

// The colour sequence for green and one blank open the text of every day, even of a day without
// entries. Each piece after it ends in a blank of its own.
constexpr char kPrefix[] = "\x1b[32m ";

struct Shown {
  int day;
  std::string pieces;
};

ListingState StateOver(std::string bytes, Int16 year) {
  ListingState state;
  state.year = year;
  state.channel = ListFileFromBytes(std::move(bytes));
  return state;
}

// Lists the days firstDay..lastDay in order; the days in `shown` carry those
// pieces, every other day the prefix alone.
void ExpectDays(ListingState& state, int firstDay, int lastDay, const std::vector<Shown>& shown) {
  for (int day = firstDay; day <= lastDay; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    std::string expected = kPrefix;
    for (const Shown& s : shown) {
      if (s.day == day) expected += s.pieces;
    }
    // Only the day changes between calls. The line read ahead stays in the state, so the days must
    // rise: a line once passed over does not come back without RestartEntries.
    state.day = static_cast<Int16>(day);
    EXPECT_EQ(EntriesForDay(state), expected);
  }
}

struct DaysCase {
  const char* name;
  // A std::string and not a char pointer, since one list holds NUL bytes and its length must
  // survive them.
  std::string bytes;
  Int16 year;
  int firstDay;
  int lastDay;
  std::vector<Shown> shown;
};

void ExpectCases(const std::vector<DaysCase>& cases) {
  for (const DaysCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so that no pending line or file position carries over from the
    // one before.
    ListingState state = StateOver(c.bytes, c.year);
    ExpectDays(state, c.firstDay, c.lastDay, c.shown);
  }
}

// The number after a text is the listed year less the birth year, 2025 - 1950 = 75. An undated
// line takes both date and birth year from the line above it, so "; X" below A also shows 75, and
// it is passed over together with A when the listing starts on day 2. With nothing above it, it is
// not shown. In the list out of order, 1 March (day 60) is only reached after 10 May (day 130) and
// is therefore too late.
TEST(EntriesForDay, DatedAndUndatedLines) {
  ExpectCases({
      {"same day with and without year",
       "01.01.1950 A\r\n01.01. B\r\n02.01.1990 C\r\n99.12.\r\n",
       2025,
       1,
       3,
       {{1, "A 75 B "}, {2, "C 35 "}}},
      {"undated without blank",
       "01.01.1950 A\r\n;X\r\n02.01.1990 C\r\n",
       2025,
       1,
       2,
       {{1, "A 75 ;X 75 "}, {2, "C 35 "}}},
      {"undated with blank", "01.01.1950 A\r\n; X\r\n", 2025, 1, 2, {{1, "A 75 X 75 "}}},
      {"undated below a line without year", "01.01. A\r\n; X\r\n", 2025, 1, 1, {{1, "A X "}}},
      {"undated at the top", ";Top\r\n; Top\r\n01.01.1950 A\r\n", 2025, 1, 2, {{1, "A 75 "}}},
      {"undated below a passed-over line", "01.01.1950 A\r\n; X\r\n03.01.1950 B\r\n", 2025, 2, 3, {{3, "B 75 "}}},
      {"out of order never shown", "10.05.1950 A\r\n01.03.1950 B\r\n99.12. End\r\n", 2025, 55, 135, {{130, "A 75 "}}},
      {"empty lines and letters in date columns",
       "\r\n\r\nab.cd.1950 X\r\nxx.01.1950 Y\r\n01.01.1950 A\r\n",
       2025,
       1,
       2,
       {{1, "A 75 "}}},
      {"first day after the line", "15.06.1960 A\r\n99.12.\r\n", 2025, 170, 172, {}},
  });
}

// The text begins after the first blank of the line, wherever that is, and is the whole line if
// there is none. So " 5.03.1960 A" shows its date as text, and the line without a blank keeps its
// 11 leading characters and 29 of the 40 letters.
TEST(EntriesForDay, AgesAndTexts) {
  const std::string umlaut = "\xC3\xA4";
  // The year field is the four columns from the seventh on, and blanks within it do not count: "60
  // S" reads as 60, giving 2025 - 60 = 1965, while "60 1" reads as 601, giving 1424. For the
  // listed year -32768 and birth year 1 the difference would be -32769, which 16 bits cannot hold;
  // no age is shown. The cut to 40 keeps a two-byte character at the limit whole, here 41 bytes,
  // and drops the "b".
  ExpectCases({
      {"ages",
       "01.01.2025 Z\r\n01.01.2028 F\r\n01.01.0000 N\r\n01.01.-5 M\r\n01.01.abcd Q\r\n01.01. R\r\n",
       2025,
       1,
       1,
       {{1, "Z 0 F N M Q R "}}},
      {"two-digit years", "01.01.60 S\r\n01.01.60 1S\r\n", 2025, 1, 1, {{1, "S 1965 1S 1424 "}}},
      {"listed year below every birth year", "01.01.1 W\r\n", -32768, 1, 1, {{1, "W "}}},
      {"cut to 40", "01.01.1950 " + std::string(45, 'a') + "\r\n", 2025, 1, 1, {{1, std::string(40, 'a') + " 75 "}}},
      {"two blanks", "01.01.1950  A\r\n", 2025, 1, 1, {{1, " A 75 "}}},
      {"no blank",
       "01.01.1950-" + std::string(40, 'a') + "\r\n",
       2025,
       1,
       1,
       {{1, "01.01.1950-" + std::string(29, 'a') + " 75 "}}},
      {"blank for a leading zero", " 5.03.1960 A\r\n", 2025, 63, 65, {{64, "5.03.1960 A 65 "}}},
      {"UTF-8 cut without splitting",
       "01.01.1950 " + std::string(39, 'x') + umlaut + "b\r\n",
       2025,
       1,
       1,
       {{1, std::string(39, 'x') + umlaut + " 75 "}}},
      {"escape passed on", "01.01.1950 \x1b[31mA\r\n", 2025, 1, 1, {{1, "\x1b[31mA 75 "}}},
  });
}

// A birth year after the listed year once gave a negative age glued to the
// text ("Lukas-1").
TEST(EntriesForDay, NoAgeForABirthYearAfterTheListedYear) {
  struct Case {
    const char* yearField;
    Int16 listedYear;
    const char* piece;
  };
  // An age appears only for a birth year from 1 up to the listed year. The pairs around 999 and
  // 1000 show that the years are compared as numbers, as in text order "1000" would come before
  // "999".
  const Case cases[] = {
      {"2027", 2026, "Lukas "},       // one year after
      {"9999", 2026, "Lukas "},       // far after
      {"2026", 2026, "Lukas 0 "},     // born this year
      {"2025", 2026, "Lukas 1 "},     // the year before
      {"0001", 2026, "Lukas 2025 "},  // the first year
      {"0000", 2026, "Lukas "},       // no year
      {"abcd", 2026, "Lukas "},       // no year either
      {"1000", 999, "Lukas "},        // after a listed year of three digits
      {"0999", 1000, "Lukas 1 "},     // before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.yearField) + " in " + std::to_string(c.listedYear));
    ListingState state = StateOver("01.01." + std::string(c.yearField) + " Lukas\r\n99.12.\r\n", c.listedYear);
    state.day = 1;
    EXPECT_EQ(EntriesForDay(state), kPrefix + std::string(c.piece));
  }
}

// The day number is counted in the listed year, not in the year of birth. 29 February is 31 + 29 =
// 60, which in 2025 is also 1 March, so L and M share that day; in 2024 1 March is day 61 and they
// part.
TEST(EntriesForDay, DateReckonedInListedYear) {
  ExpectCases({
      {"29.02 on 1 March of a common year", "29.02.2000 L\r\n01.03.2000 M\r\n", 2025, 59, 61, {{60, "L 25 M 25 "}}},
      {"29.02 on 29 February of a leap year",
       "29.02.2000 L\r\n01.03.2000 M\r\n",
       2024,
       59,
       61,
       {{60, "L 24 "}, {61, "M 24 "}}},
      {"31 December of a leap year", "31.12.2000 D\r\n", 2024, 365, 366, {{366, "D 24 "}}},
  });
}

// NUL bytes vanish, even inside the date, and byte 26 ends the list, so B after it is not shown.
// In the list that starts with CR LF a lone LF stays in the text; in the one that starts with LF a
// lone CR does, though the CR of a CR LF is still dropped.
TEST(EntriesForDay, LineRules) {
  // Some literals are split after an escape because the digits that follow would be taken into it:
  // \0 before "1" would become \01, and \x1a before "02" would run on. The suffix s keeps the
  // bytes behind a NUL.
  ExpectCases({
      {"NUL dropped",
       "01.0\0"
       "1.1950 A\0B\r\n"s,
       2025,
       1,
       1,
       {{1, "AB 75 "}}},
      {"byte 26 in the middle",
       "01.01.1950 A\r\n\x1a"
       "02.01.1950 B\r\n",
       2025,
       1,
       2,
       {{1, "A 75 "}}},
      {"CR alone", "01.01.1950 A\r02.01.1950 B\r", 2025, 1, 2, {{1, "A 75 "}, {2, "B 75 "}}},
      {"LF inside a DOS line",
       "01.01.1950 A\r\n02.01.1950 B\nC\r\n03.01.1950 D\n\rE\r",
       2025,
       1,
       3,
       {{1, "A 75 "}, {2, "B\nC 75 "}, {3, "D\n\rE 75 "}}},
      {"Unix file",
       "01.01.1950 A\n02.01.1950 B\r\n03.01.1950 C\rD\n",
       2025,
       1,
       3,
       {{1, "A 75 "}, {2, "B 75 "}, {3, "C\rD 75 "}}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "01.01.1950 A\r\n",
       2025,
       1,
       1,
       {{1, "A 75 "}}},
  });
}

// Once the file ended, the entry read last has still been shown on its day.
TEST(EntriesForDay, EndOfFileIsNoFailure) {
  ExpectCases({
      {"last line without line end", "15.06.1960 A", 2025, 160, 175, {{166, "A 65 "}}},
      {"window before the last line", "15.06.1960 A", 2025, 100, 110, {}},
      {"empty file", "", 2025, 1, 3, {}},
      {"last line of the year", "31.12.1950 A\r\n", 2025, 364, 365, {{365, "A 75 "}}},
  });
  ListingState state = StateOver("01.01.1950 A\r\n", 2025);
  ExpectDays(state, 1, 1, {{1, "A 75 "}});
  // To know that day 1 has no further entry the reading must go on past A, so it already meets the
  // end of the file there. The days after it give the prefix alone.
  EXPECT_TRUE(state.listExhausted);
  ExpectDays(state, 2, 3, {});
}

TEST(EntriesForDay, PendingLineAfterDay) {
  ListingState state = StateOver("01.01.1950 A\r\n01.01. B\r\n02.01.1990 C\r\n", 2025);
  state.day = 1;
  EXPECT_EQ(EntriesForDay(state), "\x1b[32m A 75 B ");
  // C was read to find the end of day 1. It waits with its date and birth year worked out, and day
  // 2 starts from it.
  EXPECT_EQ(state.pendingLine.text, "C");
  EXPECT_EQ(state.pendingLine.number, 3u);
  EXPECT_EQ(state.pendingDay, 2);
  EXPECT_EQ(state.pendingBirthYear, 1990);
  EXPECT_FALSE(state.listExhausted);
}

TEST(EntriesForDay, DayBeforePendingReadsNothing) {
  ListingState state = StateOver("10.01.1950 A\r\n11.01.1950 B\r\n", 2025);
  state.day = 1;
  EntriesForDay(state);
  // The first call has already read as far as the line for day 10. Day 2 lies before it as well,
  // so the file position must not move.
  const std::size_t at = state.channel.at;
  state.day = 2;
  EXPECT_EQ(EntriesForDay(state), kPrefix);
  EXPECT_EQ(state.channel.at, at);
  EXPECT_EQ(state.pendingLine.text, "A");
  EXPECT_EQ(state.pendingDay, 10);
}

TEST(EntriesForDay, SentinelStaysPending) {
  ListingState state = StateOver("31.12.1950 A\r\n99.12. End\r\n", 2025);
  ExpectDays(state, 360, 365, {{365, "A 75 "}});
  EXPECT_EQ(state.pendingLine.text, "End");
  // A day of 99 puts the line beyond the last day of the year. It stays pending, the reading stops
  // there and the end of the file is not met.
  EXPECT_GT(state.pendingDay, 365);
  EXPECT_FALSE(state.listExhausted);
}

TEST(EntriesForDay, FieldFailures) {
  struct Case {
    const char* line;
    ErrorNumber number;
    FailurePlace place;
  };
  // Both faults sit in the four columns of the year: "2.5%" has a fraction before the integer
  // mark, and "1E10" is too large for a 16-bit number. The place tells which step of the reading
  // refused it.
  const Case cases[] = {
      {"01.01.2.5% A\r\n", ErrorNumber::kTypeMismatch, FailurePlace::kNumberIntegerMark},
      {"01.01.1E10 A\r\n", ErrorNumber::kOverflow, FailurePlace::kListFieldRounding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ListingState state = StateOver(c.line, 2025);
    state.day = 1;
    try {
      EntriesForDay(state);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, c.number);
      EXPECT_EQ(failure.place, c.place);
    }
  }
}

// A list in date order with the lines that the pass over earlier lines must
// take or leave: undated lines, lines without a year, years with an "&" or
// of one or three digits, month 0, short lines.
std::string MixedList(const char* lineEnd, const char* lastLine) {
  // The fixed seed gives the same list on every run, so a failing case can be repeated.
  std::mt19937 random(1950);
  const char* const odd[] = {"; undated",
                             "%02d.%02d. no year",
                             "%02d.%02d.&H7B0 hex",
                             "%02d.00.1960 month 0",
                             "%02d.00. month 0",
                             "%02d.%02d",
                             "%02d.%02d.19",
                             "%02d&%02d. amp",
                             "%02d.%02d.1 one digit",
                             "%02d.%02d.196 three",
                             "%02d/%02d/1960 slashes",
                             "; a\tb tab"};
  std::string bytes;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      for (int i = 0; i < 12; ++i) {
        char line[64];
        const auto pick = static_cast<unsigned>(random());
        if (pick % 9 == 0) {
          // One line in nine is odd, and the quotient picks which: 18 % 9 is 0 and 18 / 9 = 2
          // gives the "&H7B0" line. Forms with fewer than two fields leave the surplus arguments
          // unused, which printf allows.
          std::snprintf(line, sizeof line, odd[pick / 9 % std::size(odd)], day, month);
        } else {
          // Birth years run from 1900 to 2019, and the tail of the name is cut to 0 to 29
          // characters. The changing length moves the line ends about, so that they do not fall at
          // regular offsets. The longest line has 45 characters and fits the buffer.
          std::snprintf(line, sizeof line, "%02d.%02d.%04u Anna %.*s", day, month, 1900 + pick % 120,
                        static_cast<int>(pick / 7 % 30), "Bernd Clara Dieter Emil Frieda");
        }
        bytes += line;
        bytes += lineEnd;
      }
    }
  }
  return bytes + lastLine + lineEnd;
}

// What one call gave, as a value, so that a failure can be compared like a text. When the call
// throws, the text stays empty.
struct Listed {
  std::string text;
  bool failed = false;
  ErrorNumber number{};
};

// The reading is passed in, so that all forms run through the same steps. A failure is caught here
// and the state stays as the call left it, ready to be compared.
Listed ListDay(ListingState& state, ColouredText (*entriesForDay)(ListingState&)) {
  Listed listed;
  try {
    listed.text = entriesForDay(state);
  } catch (const Failure& failure) {
    listed.failed = true;
    listed.number = failure.number;
  }
  return listed;
}

// Listing a day after a pass over many earlier lines, with either form of
// the block classing, leaves what reading every line by the rules leaves:
// the same entries text (or failure), the same pending line, date and birth
// year, and the file at the same line. Ending on an undated line, the list
// keeps the date of the last dated line passed over, or of a line of
// another shape, which ends the pass and is read by the rules.
TEST(EntriesForDay, PassOverEarlierLinesLeavesTheStateOfTheByteRules) {
  std::vector<std::string> lists;
  for (const char* lineEnd : {"\r\n", "\n"}) {
    for (const char* lastLine : {"99.12. End", "; last"}) lists.push_back(MixedList(lineEnd, lastLine));
  }
  // Four dated lines, then the line under test, then an undated one. As the undated line has no
  // date of its own, the pending day and birth year at the end reveal what was kept from the line
  // before it.
  const std::string some = "01.01.1950 A\r\n02.01.1951 B\r\n03.01.1952 C\r\n04.01. D\r\n";
  for (const char* before :
       {"05.00.1960 month 0", "05&01.1961 amp", "05.01.1962 common", "05.01. no year", " 5.01.1963 blank", "; note"}) {
    lists.push_back(some + before + "\r\n; last\r\n");
  }
  for (const std::string& bytes : lists) {
    for (const Int16 year : {Int16{2023}, Int16{2024}}) {
      // Days 60 and 61 lie on either side of the end of February in a leap year, and 366 lies
      // beyond the end of 2023.
      for (const Int16 day : {Int16{1}, Int16{2}, Int16{32}, Int16{60}, Int16{61}, Int16{200}, Int16{366}}) {
        SCOPED_TRACE(std::to_string(year) + " day " + std::to_string(day) + ", list ending " +
                     bytes.substr(bytes.size() - 30));
        ListingState rules = StateOver(bytes, year);
        rules.day = day;
        const Listed expected = ListDay(rules, EntriesForDayByRules);
        for (const auto entriesForDay : {EntriesForDay, EntriesForDayWithoutAvx2}) {
          // Each form gets its own state over the same bytes, since a listing moves the file
          // position.
          ListingState state = StateOver(bytes, year);
          state.day = day;
          const Listed listed = ListDay(state, entriesForDay);
          EXPECT_EQ(listed.text, expected.text);
          EXPECT_EQ(listed.failed, expected.failed);
          EXPECT_EQ(listed.number, expected.number);
          // Equal text is not enough: a wrong pending line or file position would only show on a
          // later day.
          EXPECT_EQ(state.pendingLine.columns, rules.pendingLine.columns);
          EXPECT_EQ(state.pendingLine.text, rules.pendingLine.text);
          EXPECT_EQ(state.pendingLine.number, rules.pendingLine.number);
          EXPECT_EQ(state.pendingDay, rules.pendingDay);
          EXPECT_EQ(state.pendingBirthYear, rules.pendingBirthYear);
          EXPECT_EQ(state.channel.lineNumber, rules.channel.lineNumber);
          EXPECT_EQ(state.channel.at, rules.channel.at);
          EXPECT_EQ(state.listExhausted, rules.listExhausted);
        }
      }
    }
  }
}

// No line with day 99 closes this list, so listing the last day of 2024 runs to the end of the
// file, and the restart has to undo that too.
constexpr char kAroundNewYear[] = "01.01.1950 A\r\n02.01.1990 B\r\n31.12.2000 C\r\n";

TEST(RestartEntries, NewYearShowsJanuaryAgain) {
  ListingState state = StateOver(kAroundNewYear, 2024);
  ExpectDays(state, 365, 366, {{366, "C 24 "}});
  state.year = 2025;
  RestartEntries(state);
  EXPECT_FALSE(state.listExhausted);
  // Day 0 lies before every day of the year, so the next call reads from the file again.
  EXPECT_EQ(state.pendingDay, 0);
  EXPECT_EQ(state.pendingBirthYear, 0);
  ExpectDays(state, 1, 3, {{1, "A 75 "}, {2, "B 35 "}});
}

// Here the end of the file was never met, yet the restart must still go back to the first line and
// drop the pending one.
TEST(RestartEntries, WithSentinelPending) {
  ListingState state = StateOver("01.01.1950 A\r\n31.12.1950 Z\r\n99.12.\r\n", 2024);
  ExpectDays(state, 366, 366, {{366, "Z 74 "}});
  state.year = 2025;
  RestartEntries(state);
  ExpectDays(state, 1, 2, {{1, "A 75 "}});
}

TEST(RestartEntries, PipeShowsNoMoreEntries) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const std::string bytes = kAroundNewYear;
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Without closing the write end the reader would wait for more bytes after C and not see the end
  // of the file.
  close(ends[1]);
  ListingState state;
  state.year = 2024;
  state.channel = ListFileFromDescriptor(ends[0]);
  ExpectDays(state, 366, 366, {{366, "C 24 "}});
  state.year = 2025;
  RestartEntries(state);
  // A pipe cannot be read again from its start, so the list stays exhausted, and January shows the
  // prefix alone instead of failing.
  EXPECT_TRUE(state.listExhausted);
  ExpectDays(state, 1, 3, {});
  CloseListFile(state.channel);
}

}  // namespace
}  // namespace tagesblick
