/*
 * Checks how the lines of a list are put in order of their days and how new lines are merged in.
 * SortedListBytes is tried on small lists, on lists it must refuse with a Failure, and on a long
 * shuffled one that has to satisfy both LinesOutOfOrder and CheckListFile. LineOrderOf, which
 * gives a line its sort key, is compared with DayOfYear for each day and month that fit two
 * columns. MergedListBytes must give the same bytes whether or not it is told the dates of the new
 * lines.
 */
#include "keeping/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using std::string_literals::operator""s;

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/list_check.h"
#include "entries/list_file.h"
#include "keeping/list_pieces.h"
#include "support/list_order_check.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

using testing::LinesOutOfOrder;

// The lines as the file holds them, each with its line end.
std::vector<std::string> Lines(const std::string& bytes, std::string_view lineEnd) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find(lineEnd, at);
    // A last line without a line end runs to the end of the bytes, and a final line end opens no
    // empty line after it: "A\nB" gives "A\n" and "B".
    const std::size_t next = end == std::string::npos ? bytes.size() : end + lineEnd.size();
    lines.push_back(bytes.substr(at, next - at));
    at = next;
  }
  return lines;
}

// Puts a line end after each line, the last one too, so the lines passed in come without theirs,
// unlike those that Lines returns.
std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += lineEnd;
  return bytes;
}

TEST(SortedListBytes, PutsEachLineWhereTheListingShowsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {"notes and undated lines move with their dated line",
       {";Kopf", "10.05.1960 B", "; zu B", "01.03.1970 A", "; zu A", "", "15.08. C"},
       {";Kopf", "01.03.1970 A", "; zu A", "", "10.05.1960 B", "; zu B", "15.08. C"}},
      {"days past a month's end keep their place in both kinds of year; one day keeps file order",
       {"01.05. E", "31.04. D", "01.03. C", "30.02. F", "29.02. B", "00.03. G", "28.02. A", "32.04. H"},
       {"28.02. A", "00.03. G", "29.02. B", "01.03. C", "30.02. F", "01.05. E", "31.04. D", "32.04. H"}},
      {"the end mark and what follows it stay at the end",
       {"99.12.", "; nach der Endmarke", "05.01. B", "04.01. A"},
       {"04.01. A", "05.01. B", "99.12.", "; nach der Endmarke"}},
      {"lines of one day keep their order",
       {"02.01. Z", "01.01. C", "02.01. Y", "01.01. A", "01.01. B"},
       {"01.01. C", "01.01. A", "01.01. B", "02.01. Z", "02.01. Y"}},
      {"a date the number rules refuse goes with the line above",
       {"05.03. B", "05.03.1E10 X", "01.02. A"},
       {"01.02. A", "05.03. B", "05.03.1E10 X"}},
      {"lines never shown on a day of their own go with the line above",
       {"05.03. B", "00.01. nie", "xy.zz. nie", "01.02. A"},
       {"01.02. A", "05.03. B", "00.01. nie", "xy.zz. nie"}},
      {"a blank for a leading zero reads as the listing reads it", {" 5.03. B", "04.03. A"}, {"04.03. A", " 5.03. B"}},
      {"lines at the top without a date stay at the top",
       {"", ";Kopf", "02.01. B", "01.01. A"},
       {"", ";Kopf", "01.01. A", "02.01. B"}},
      // Once they went with the last dated line, into the middle.
      {"empty lines at the end stay at the end",
       {"10.05 A", "24.12", "01.03 B", ";Notiz", "", " \t"},
       {"01.03 B", ";Notiz", "10.05 A", "24.12", "", " \t"}},
      {"empty lines before a note go with their dated line",
       {"10.05 A", "", ";Notiz", "01.03 B", ""},
       {"01.03 B", "10.05 A", "", ";Notiz", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string_view lineEnd : {"\r\n", "\n"}) {
      SCOPED_TRACE(lineEnd.size() == 2 ? "DOS" : "Unix");
      const std::string sorted = SortedListBytes(Joined(c.lines, lineEnd));
      EXPECT_EQ(sorted, Joined(c.sorted, lineEnd));
      EXPECT_EQ(SortedListBytes(sorted), sorted) << "sorting twice changes nothing";
    }
  }
}

TEST(SortedListBytes, KeepsByteOrderMarkAndTheRestAfterByte26) {
  // The mark belongs to the file and not to its first line, which moves down without it. The
  // literals are split because a digit after \xBF or \x1A would be taken into the escape.
  EXPECT_EQ(SortedListBytes("\xEF\xBB\xBF"
                            "02.01. B\r\n01.01. A\r\n\x1A"
                            "03.01. C\r\n"),
            "\xEF\xBB\xBF"
            "01.01. A\r\n02.01. B\r\n\x1A"
            "03.01. C\r\n");
}

TEST(SortedListBytes, GivesALastLineWithoutLineEndOneWhenItMovesUp) {
  // Without the added line end the two lines would run together as "01.01. A02.01. B". The end
  // added is of the list's own kind, and it goes before a byte 26.
  EXPECT_EQ(SortedListBytes("02.01. B\n01.01. A"), "01.01. A\n02.01. B\n");
  EXPECT_EQ(SortedListBytes("02.01. B\r\n01.01. A"), "01.01. A\r\n02.01. B\r\n");
  EXPECT_EQ(SortedListBytes("01.01. A\n02.01. B"), "01.01. A\n02.01. B") << "in order: unchanged";
  EXPECT_EQ(SortedListBytes("02.01. B\r\n01.01. A\x1A"), "01.01. A\r\n02.01. B\r\n\x1A");
}

TEST(SortedListBytes, MovesOddLinesByteForByte) {
  // A NUL, a lone LF inside a DOS line, a CR before the LF of a Unix line:
  // the list is read back after the move, and the lines read as before.
  EXPECT_EQ(SortedListBytes(";Kopf\r\n02.01. B\0b\r\n01.01. A\nA\r\n"s), ";Kopf\r\n01.01. A\nA\r\n02.01. B\0b\r\n"s);
  // The first line ends in a lone LF, which makes this a Unix list, so the CR is part of its
  // line's text and travels with it.
  EXPECT_EQ(SortedListBytes(";Kopf\n02.01. B\n01.01. A\r\n"), ";Kopf\n01.01. A\r\n02.01. B\n");
}

TEST(SortedListBytes, RefusesAMoveThatWouldChangeHowLinesRead) {
  struct Case {
    const char* name;
    std::string list;
  };
  // In the second case the sorted list would begin "01.01. A\n", be taken for a Unix list and have
  // that line cut in two. In the last one the line moved up would need an LF after its CR, and
  // that CR LF, now the first line end, would turn a Unix list into a DOS one.
  const Case cases[] = {
      // B's lone CR would take the LF that begins A's line.
      {"a lone CR before a line that begins with LF", "03.01. B\r01.01. Z\r\n\n5.01. A\r\n"},
      // The first line end of a list decides its kind.
      {"a DOS line with a lone LF put first", "02.01. B\r\n01.01. A\nA\r\n"},
      {"a Unix line with CR LF put first", "02.01. B\n01.01. A\r\n"},
      {"a last Unix line ending in CR moved up", "02.01. B\n01.01. A\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Caught by hand rather than with EXPECT_THROW, because the number and the place of the
    // failure are checked too.
    try {
      SortedListBytes(c.list);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, ErrorNumber::kIllegalFunctionCall);
      EXPECT_EQ(failure.place, FailurePlace::kMoveListLines);
    }
  }
}

TEST(SortedListBytes, ShuffledListPassesTheOrderCheckInBothKindsOfYear) {
  std::vector<std::string> lines;
  // Month 0 and 13 and days 0 and 33 are meant to overflow, so the sort has to go by the day
  // reached and not by the digits written.
  for (int month = 0; month <= 13; ++month) {
    for (int day = 0; day <= 33; day += 3) {
      char date[16];
      std::snprintf(date, sizeof date, "%02d.%02d.", day, month);
      // The running number makes each of these lines different, so that one lost and another
      // doubled would show in the comparison at the end.
      lines.push_back(std::string(date) + "19" + std::to_string(50 + day) + " Eintrag " + std::to_string(lines.size()));
    }
  }
  lines.insert(lines.end(), {"29.02. Schalttag", "30.02. X", "00.03. Y", "32.04. Z", "; Notiz", "", "ohne Datum"});
  for (const std::string_view lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd.size() == 2 ? "DOS" : "Unix");
    std::vector<std::string> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(15));
    const std::string list =
        ";Kopf" + std::string(lineEnd) + Joined(shuffled, lineEnd) + "99.12." + std::string(lineEnd);
    // Makes sure that the shuffle left something to sort; otherwise a sort that did nothing would
    // pass.
    ASSERT_FALSE(LinesOutOfOrder(list, 2023).empty());
    const std::string sorted = SortedListBytes(list);
    EXPECT_EQ(LinesOutOfOrder(sorted, 2023), std::vector<std::size_t>{});
    // Order in one kind of year does not prove it in the other: 01.03. before 29.02. is no fault
    // in 2023, where both are day 60, but is one in 2024.
    EXPECT_EQ(LinesOutOfOrder(sorted, 2024), std::vector<std::size_t>{});
    // And the check that users run names no line as standing after another.
    const auto linesNamedOutOfOrder = [](const std::string& bytes) {
      ListFile file = ListFileFromBytes(bytes);
      std::vector<std::size_t> named;
      for (const ListProblem& problem : CheckListFile(file, 2026).problems) {
        // Other problems are passed over by the wording of the message, so a change to that
        // wording must be made here as well.
        if (problem.message.find("steht nach") != std::string::npos) named.push_back(problem.line);
      }
      return named;
    };
    // Shows that the search for the wording still finds something, without which the empty result
    // for the sorted list would mean nothing.
    EXPECT_FALSE(linesNamedOutOfOrder(list).empty());
    EXPECT_EQ(linesNamedOutOfOrder(sorted), std::vector<std::size_t>{});
    std::vector<std::string> before = Lines(list, lineEnd);
    std::vector<std::string> after = Lines(sorted, lineEnd);
    // The heading has no dated line above it to follow, and 99.12. lies past the end of either
    // year, so both must keep their places.
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(after.back(), before.back());
    // With both sides sorted by bytes, the comparison asks only whether the same lines are there,
    // whatever their order.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "every line kept, byte for byte";
  }
}

TEST(LineOrderOf, EveryDateTheListingShowsHasItsPlace) {
  // All that two columns can hold for a day and a month, "-9" to "99": a
  // line shown on some day of a common or a leap year is sorted by it, one
  // dated past both years' end goes to the end, the rest goes with the line
  // above.
  for (int day = -9; day <= 99; ++day) {
    for (int month = -9; month <= 99; ++month) {
      char date[16];
      // A number of one digit is filled up with a blank, which the reader accepts in place of a
      // leading zero.
      std::snprintf(date, sizeof date, "%2d.%2d. X", day, month);
      ListFile file = ListFileFromBytes(std::string(date) + "\n");
      ListLine line;
      ASSERT_TRUE(ReadListLine(file, line));
      const LineOrder order = LineOrderOf(line);
      const int common = DayOfYear(2023, static_cast<Int16>(month), static_cast<Int16>(day));
      const int leap = DayOfYear(2024, static_cast<Int16>(month), static_cast<Int16>(day));
      SCOPED_TRACE(date);
      const bool shown = (common >= 1 && common <= 365) || (leap >= 1 && leap <= 366);
      // A line past the end in both kinds of year, such as 99.12., still counts as dated. Where a
      // line is undated, its key is not looked at.
      EXPECT_EQ(order.dated, shown || (common > 365 && leap > 366));
      if (shown) {
        // The common year's day decides and the leap year's lead breaks ties: 29.02. has kDaySteps
        // * 60 and 01.03. one more.
        EXPECT_EQ(order.key, kDaySteps * common + (leap - common));
      } else if (order.dated) {
        EXPECT_EQ(order.key, kBeyondYearKey);
      }
    }
  }
}

TEST(MergedListBytes, PutsNewLinesAfterTheLinesOfTheirDay) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> newLines;
    std::string merged;
  };
  // A new line goes before the first line of a later day, and the lines already there are not
  // sorted: 02.01. is put above 05.03. although 01.01. stands below. An empty list has no line end
  // to go by and gets LF.
  const Case cases[] = {
      {"into a DOS list",
       ";Kopf\r\n01.01. A\r\n03.01. C\r\n99.12.\r\n",
       {"03.01.1990 D", "02.01. B"},
       ";Kopf\r\n01.01. A\r\n02.01. B\r\n03.01. C\r\n03.01.1990 D\r\n99.12.\r\n"},
      {"into an empty list", "", {"02.01. B", "01.01. A"}, "01.01. A\n02.01. B\n"},
      {"after a last line without line end", "01.01. A", {"02.01. B"}, "01.01. A\n02.01. B\n"},
      {"after a comment alone", ";Kopf\r\n", {"02.01. B"}, ";Kopf\r\n02.01. B\r\n"},
      {"new lines of one day in their order", "05.05. X\n", {"01.01. B", "01.01. A"}, "01.01. B\n01.01. A\n05.05. X\n"},
      {"shown even above lines out of order", "05.03. C\n01.01. A\n", {"02.01. B"}, "02.01. B\n05.03. C\n01.01. A\n"},
      {"before a byte 26", "01.01. A\r\n\x1A rest", {"02.01. B"}, "01.01. A\r\n02.01. B\r\n\x1A rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MergedListBytes(c.list, c.newLines), c.merged);
    // Told the dates the reader gives, the merge puts the lines in the same places.
    std::vector<MonthAndDay> dates;
    // Each new line is read as a list of its own, which gives one date for each line, in the same
    // order as the lines.
    for (const std::string& newLine : c.newLines) {
      ListFile file = ListFileFromBytes(newLine + "\n");
      ListLine line;
      ASSERT_TRUE(ReadListLine(file, line));
      const DateFields fields = ReadDateFields(line);
      dates.push_back(MonthAndDay{fields.month, fields.day});
    }
    EXPECT_EQ(MergedListBytes(c.list, c.newLines, dates), c.merged);
  }
}

}  // namespace
}  // namespace tagesblick
