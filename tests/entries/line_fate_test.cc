#include "entries/line_fate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/entries_for_day.h"

namespace tagesblick {
namespace {

// Each generated line carries its own mark "#k#" in its text, so the
// listing's output tells which lines it showed on which day.
std::string Mark(std::size_t k) { return "#" + std::to_string(k) + "#"; }

// The marks in a day's entries, in the order shown.
std::vector<std::size_t> MarksIn(const std::string& entries) {
  std::vector<std::size_t> marks;
  for (std::size_t at = entries.find('#'); at != std::string::npos; at = entries.find('#', at)) {
    const std::size_t end = entries.find('#', at + 1);
    if (end == std::string::npos) break;
    marks.push_back(std::stoul(entries.substr(at + 1, end - at - 1)));
    at = end + 1;
  }
  return marks;
}

struct ReadLine {
  LineFate fate;
  std::vector<std::size_t> marks;  // more than one where lines ran together
};

std::vector<ReadLine> ReadLinesOf(const std::string& bytes) {
  ListFile file = ListFileFromBytes(bytes);
  LineFates fates;
  std::vector<ReadLine> result;
  ListLine line;
  while (ReadListLine(file, line)) result.push_back({fates.Next(line), MarksIn(line.text)});
  return result;
}

std::vector<LineFate> FatesOf(const std::string& bytes) {
  std::vector<LineFate> result;
  for (const ReadLine& line : ReadLinesOf(bytes)) result.push_back(line.fate);
  return result;
}

struct Listed {
  std::vector<std::vector<std::size_t>> marksOfDay;  // index: day-of-year
  int failDay = 0;                                   // 0: the year ran to its end
};

// The listing of days 1 to the year's end, as the driver walks them; a
// failure ends it on that day, whose line is not printed.
Listed ListWholeYear(const std::string& bytes, Int16 year) {
  ListingState state;
  state.year = year;
  state.channel = ListFileFromBytes(bytes);
  Listed listed;
  const int length = YearLength(year);
  listed.marksOfDay.resize(static_cast<std::size_t>(length) + 1);
  for (int day = 1; day <= length; ++day) {
    state.day = static_cast<Int16>(day);
    try {
      listed.marksOfDay[static_cast<std::size_t>(day)] = MarksIn(EntriesForDay(state));
    } catch (const Failure&) {
      listed.failDay = day;
      break;
    }
  }
  return listed;
}

// What the fates say the same listing shows.
Listed ListedByFates(const std::vector<ReadLine>& lines, bool leap) {
  Listed listed;
  listed.marksOfDay.resize(leap ? 367 : 366);
  for (const ReadLine& line : lines) {
    const int failDay = leap ? line.fate.leapFailDay : line.fate.commonFailDay;
    if (failDay != 0) {
      listed.failDay = failDay;
      break;
    }
    const int day = leap ? line.fate.leapDay : line.fate.commonDay;
    if (day == 0) continue;
    std::vector<std::size_t>& shown = listed.marksOfDay.at(static_cast<std::size_t>(day));
    shown.insert(shown.end(), line.marks.begin(), line.marks.end());
  }
  if (listed.failDay != 0) {
    for (std::size_t day = static_cast<std::size_t>(listed.failDay); day < listed.marksOfDay.size(); ++day) {
      listed.marksOfDay[day].clear();
    }
  }
  return listed;
}

// Date columns of every kind the listing meets: plain dates in and out of
// order, dates that do not exist, 29.02., the end mark, fields that the
// number rules read otherwise than they look, and fields that they refuse.
std::string GeneratedColumns(std::mt19937& random, int& lastDay, int& lastMonth) {
  const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  static const char* const kOddDays[] = {"  ", " 5", "5.", "xy", "&H", "9E", "-3", "00", "32", "99", "1 "};
  static const char* const kOddMonths[] = {"00", "13", "14", "99", " 2", "ab", "-1", "&O"};
  static const char* const kYears[] = {"1960", "63", "    ", "19X5", "0999", "2030", "1E9 ", "1.5%", "&HFF", "9D99"};
  const char* const separators[] = {".", "-", " "};
  const std::string year = pick(0, 3) == 0 ? kYears[pick(0, 9)] : "1970";
  const std::string separator = pick(0, 9) == 0 ? separators[pick(1, 2)] : ".";
  switch (pick(0, 9)) {
    case 0: return std::string(kOddDays[pick(0, 10)]) + separator + two(pick(1, 12)) + separator + year;
    case 1: return two(pick(1, 31)) + separator + kOddMonths[pick(0, 7)] + separator + year;
    case 2: return "29.02." + year;
    case 3: return "99.12.";
    case 4: return two(pick(1, 31)) + "." + two(pick(1, 12)) + "." + year;  // anywhere
    default: {
      // Mostly onwards from the line before, as a kept list runs.
      lastDay += pick(0, 9);
      if (lastDay > 31) {
        lastDay -= 31;
        lastMonth = lastMonth % 12 + 1;
      }
      return two(lastDay) + separator + two(lastMonth) + separator + year;
    }
  }
}

std::string GeneratedList(std::mt19937& random) {
  const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  const char* const lineEnd = pick(0, 1) == 0 ? "\r\n" : "\n";
  std::string bytes;
  int lastDay = 1;
  int lastMonth = 1;
  const int lines = pick(0, 40);
  for (int k = 1; k <= lines; ++k) {
    const int kind = pick(0, 19);
    if (kind == 0) {
      bytes += ";Notiz " + Mark(static_cast<std::size_t>(k));
    } else if (kind == 1) {
      bytes += "; " + Mark(static_cast<std::size_t>(k));
    } else {
      bytes += GeneratedColumns(random, lastDay, lastMonth) + " " + Mark(static_cast<std::size_t>(k));
    }
    // Now and then a line end of the other kind, so that lines run together.
    bytes += pick(0, 30) == 0 ? (lineEnd[0] == '\r' ? "\n" : "\r\n") : lineEnd;
  }
  return bytes;
}

// A line that the fates place is shown by the listing on that day and on no
// other, in both kinds of year; where the listing fails, the fates say on
// which day.
TEST(LineFates, AgreeWithTheListingOfWholeYears) {
  std::mt19937 random(14);
  for (int round = 0; round < 600; ++round) {
    const std::string bytes = GeneratedList(random);
    SCOPED_TRACE(bytes);
    const std::vector<ReadLine> lines = ReadLinesOf(bytes);
    for (const Int16 year : {Int16{2025}, Int16{2024}}) {
      SCOPED_TRACE(year);
      const Listed listed = ListWholeYear(bytes, year);
      const Listed expected = ListedByFates(lines, year == 2024);
      EXPECT_EQ(listed.failDay, expected.failDay);
      for (std::size_t day = 1; day < listed.marksOfDay.size(); ++day) {
        if (listed.marksOfDay[day] == expected.marksOfDay.at(day)) continue;
        ADD_FAILURE() << "day " << day << ": listed " << testing::PrintToString(listed.marksOfDay[day])
                      << ", by the fates " << testing::PrintToString(expected.marksOfDay[day]);
      }
    }
  }
}

// The fields that Next hands out are those ReadDateFields reads, for every
// shape of date; nothing for undated lines or dates that fail.
TEST(LineFates, HandOutTheDateFieldsAsRead) {
  std::mt19937 random(16);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = GeneratedList(random) + "05.03.\n05.03. A\n5.3.1960 B\n05.03.196 C\n05.03.&H7B0 D\n";
    ListFile file = ListFileFromBytes(bytes);
    LineFates fates;
    ListLine line;
    while (ReadListLine(file, line)) {
      SCOPED_TRACE(line.columns);
      DateFields fields{1, 2, 3};
      const LineFate fate = fates.Next(line, fields);
      DateFields expected;
      if (!IsUndated(line) && !fate.failure) expected = ReadDateFields(line);
      EXPECT_EQ(fields.day, expected.day);
      EXPECT_EQ(fields.month, expected.month);
      EXPECT_EQ(fields.birthYear, expected.birthYear);
    }
  }
}

TEST(LineFates, NamedCases) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::vector<int>> fates;  // per line: common day, leap day, common fail, leap fail
  };
  const Case cases[] = {
      {"in order", "05.03.1960 A\n06.03. B\n", {{64, 65, 0, 0}, {65, 66, 0, 0}}},
      {"undated shares", ";top\n05.03.1960 A\n; x\n01.01. B\n; y\n", {{0, 0}, {64, 65}, {64, 65}, {0, 0}, {0, 0}}},
      {"lost in leap years only", "01.03.1970 B\n29.02.1980 A\n", {{60, 61}, {60, 0}}},
      {"same day twice", "05.03.1960 A\n05.03.1970 B\n", {{64, 65}, {64, 65}}},
      {"end mark stops the year", "99.12.\n05.03.1960 A\n", {{0, 0}, {0, 0}}},
      {"31 December only in leap years past 366", "31.12. A\n32.12. B\n01.01. C\n", {{365, 366}, {0, 0}, {0, 0}}},
      {"a refused year field ends the listing on the reader's day",
       "05.03.1960 A\n06.03.1E9 B\n07.03. C\n",
       {{64, 65, 0, 0}, {0, 0, 64, 65}, {0, 0, 0, 0}}},
      {"a refused field past the end mark is never read", "99.12.\n06.03.1E9 B\n", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LineFate> fates = FatesOf(c.bytes);
    ASSERT_EQ(fates.size(), c.fates.size());
    for (std::size_t k = 0; k < fates.size(); ++k) {
      SCOPED_TRACE(k + 1);
      const std::vector<int>& want = c.fates[k];
      EXPECT_EQ(fates[k].commonDay, want[0]);
      EXPECT_EQ(fates[k].leapDay, want[1]);
      if (want.size() > 2) {
        EXPECT_EQ(fates[k].commonFailDay, want[2]);
        EXPECT_EQ(fates[k].leapFailDay, want[3]);
      }
    }
  }
  EXPECT_EQ(FatesOf("05.03.1E9 A\n").front().failure->number, ErrorNumber::kOverflow);
  EXPECT_EQ(FatesOf("05.03.1.5% A\n").front().failure->number, ErrorNumber::kTypeMismatch);
}

}  // namespace
}  // namespace tagesblick
