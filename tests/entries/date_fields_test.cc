#include "entries/date_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "text/failure.h"

namespace tagesblick {
namespace {

unsigned ColumnMarksOneByOne(const std::string& line) {
  unsigned marks = 0;
  for (unsigned column = 0; column < kDateColumns; ++column) {
    if (line[column] >= '0' && line[column] <= '9') marks |= 1U << column;
    if (line[column] == '&' && column >= 6) marks |= 1U << (column + 6);
  }
  return marks;
}

// Lines drawn from the bytes that matter to the date fields, at every
// length from ten to sixteen.
TEST(ColumnMarks, BothFormsMarkDigitsAndAmpersands) {
  std::mt19937 random(1012);
  const std::string pool = "0123456789&&..  ;/:A\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string line(16, ' ');
    for (char& byte : line) byte = pool[random() % pool.size()];
    const unsigned expected = ColumnMarksOneByOne(line);
    ASSERT_EQ(date_bytes::ColumnMarksOfSixteen(line.data()), expected) << line;
    ASSERT_EQ(date_bytes::ColumnMarksByWords(line.data()), expected) << line;
  }
}

ListLine LineOfColumns(std::string_view bytes) {
  ListLine line;
  line.columns = bytes.substr(0, kDateColumns);
  return line;
}

void ExpectSameFields(const DateFields& read, const DateFields& expected) {
  EXPECT_EQ(read.day, expected.day);
  EXPECT_EQ(read.month, expected.month);
  EXPECT_EQ(read.birthYear, expected.birthYear);
}

// The two common shapes are read from their digits, whatever follows the
// tenth column, and as the number rules read them; every other line is
// left to the rules.
TEST(CommonDateFields, ReadsTheCommonShapesAsTheNumberRules) {
  struct Case {
    std::string line;
    bool common;
  };
  const Case cases[] = {
      {"05.03.1960 Anna", true},  {"05.03. Anna", true},      {"31.12.2024", true},
      {"99.12.0000", true},       {"05.03.Anna Bernd", true},  // no digit and no "&" in the year field
      {"05.03.xyz0 Anna", false},                              // a digit in the year field
      {"05.03.1 ab", false},      {"05.03.19 ab", false},     {"05.03.196 ab", false},
      {"05.03.&H7B0", false},     {"05.03.19&0", false},      {"05.03. &H7", false},
      {"05&03.1960", true},  // the separators are not read
      {"05&03. Anna", true},      {"05.03&1960", true},       {"18&41111;2", false},
      {"5.03.1960 A", false},     {" 5.03.1960 A", false},    {"05.3.1960 A", false},
      {"05.03.", false},  // shorter than the ten columns
      {"05.03.196", false},       {"; note", false},          {"", false},
  };
  for (const Case& c : cases) {
    for (const std::string& line : {c.line, c.line.size() >= kDateColumns ? c.line + "0123456789&" : c.line}) {
      SCOPED_TRACE(line);
      DateFields fields;
      EXPECT_EQ(CommonDateFields(line, fields), c.common);
      if (c.common) ExpectSameFields(fields, DateFieldsByRules(LineOfColumns(line)));
    }
  }
}

// Lines of the common shapes and of nearly common ones: every line that the
// fast reading takes reads as by the number rules, and it takes every line
// of the two shapes.
TEST(CommonDateFields, AgreesWithTheNumberRulesOnRandomLines) {
  std::mt19937 random(1013);
  const std::string digits = "0123456789";
  const std::string pool = "0123456789012345678901234567890123456789&. ;A-+E";
  for (int round = 0; round < 50000; ++round) {
    std::string line(random() % 24, ' ');
    for (char& byte : line) byte = pool[random() % pool.size()];
    const int shape = round % 3;  // 0: a date with a year, 1: without, 2: as drawn
    if (shape != 2 && line.size() >= kDateColumns) {
      for (const std::size_t at : {0U, 1U, 3U, 4U}) line[at] = digits[random() % 10];
      for (std::size_t at = 6; at < kDateColumns; ++at) {
        line[at] = shape == 0 ? digits[random() % 10] : "AB. ;-"[random() % 6];
      }
    }
    SCOPED_TRACE(line);
    DateFields fields;
    const bool common = CommonDateFields(line, fields);
    if (shape != 2 && line.size() >= kDateColumns) {
      ASSERT_TRUE(common);
    }
    if (!common) continue;
    const DateFields byRules = DateFieldsByRules(LineOfColumns(line));
    ASSERT_EQ(fields.day, byRules.day);
    ASSERT_EQ(fields.month, byRules.month);
    ASSERT_EQ(fields.birthYear, byRules.birthYear);
  }
}

std::optional<DateFields> Fields(DateFields (*read)(const ListLine&), const ListLine& line, ErrorNumber& failure) {
  try {
    return read(line);
  } catch (const Failure& refused) {
    failure = refused.number;
    return std::nullopt;
  }
}

// The columns of a line as the reader keeps them, with and without a year,
// read by the one reading and by the number rules alone; TryReadDateFields
// gives nothing exactly where the reading throws.
TEST(ReadDateFields, ReadsWhatTheNumberRulesRead) {
  std::mt19937 random(1014);
  const std::string pool = "01234567890123456789.. &H;-+E";
  for (int round = 0; round < 50000; ++round) {
    ListLine line;
    line.columns.resize(random() % 11);
    for (char& byte : line.columns) byte = pool[random() % pool.size()];
    if (round % 2 == 0 && line.columns.size() == kDateColumns) {
      line.columns[2] = line.columns[5] = '.';
      if (round % 4 == 0) line.columns.replace(6, 4, "    ");
    }
    ErrorNumber fast{};
    ErrorNumber rules{};
    const std::optional<DateFields> read = Fields(ReadDateFields, line, fast);
    const std::optional<DateFields> byRules = Fields(DateFieldsByRules, line, rules);
    ASSERT_EQ(read.has_value(), byRules.has_value()) << line.columns;
    const std::optional<DateFields> tried = TryReadDateFields(line);
    ASSERT_EQ(tried.has_value(), read.has_value()) << line.columns;
    if (tried) {
      ASSERT_EQ(tried->day, read->day) << line.columns;
      ASSERT_EQ(tried->month, read->month) << line.columns;
      ASSERT_EQ(tried->birthYear, read->birthYear) << line.columns;
    }
    if (!read) {
      ASSERT_EQ(fast, rules) << line.columns;
      continue;
    }
    ASSERT_EQ(read->day, byRules->day) << line.columns;
    ASSERT_EQ(read->month, byRules->month) << line.columns;
    ASSERT_EQ(read->birthYear, byRules->birthYear) << line.columns;
  }
}

}  // namespace
}  // namespace tagesblick
