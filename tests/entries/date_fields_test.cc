#include "entries/date_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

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

// The two common shapes are read from their digits; every other line the
// general way. Either way day and month are those of CommonDateFields.
TEST(CommonDayAndMonth, ReadsWhatCommonDateFieldsReads) {
  struct Case {
    std::string line;
    bool common;  // of one of the two shapes told apart without a branch
  };
  const Case cases[] = {
      {"05.03.1960 Anna", true},
      {"05.03. Anna", true},
      {"31.12.2024", true},
      {"05.03.xyz0 Anna", false},  // a digit in the year field
      {"05.03.1 ab", false},
      {"05.03.19 ab", false},
      {"05.03.196 ab", false},
      {"05.03.&H7B0", false},
      {"05.03.19&0", false},
      {"05&03.1960", true},  // an "&" between day and month, with a year
      {"05&03. Anna", true},
      {"18&41111;2", false},
      {"05.03&1960", true},
      {"5.03.1960 A", false},
      {" 5.03.1960 A", false},
      {"05.3.1960 A", false},
      {"05.03.", false},  // too short for the shapes
      {"05.03.196", false},
      {"; note", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string padded = c.line + std::string(16, ' ');
    EXPECT_EQ(c.line.size() >= kDateColumns && CommonShape(ColumnMarksOneByOne(padded)), c.common);
    DateFields fields;
    const bool common = CommonDateFields(c.line, fields);
    Int16 day = -1;
    Int16 month = -1;
    EXPECT_EQ(CommonDayAndMonth(c.line, day, month), common);
    if (common) {
      EXPECT_EQ(day, fields.day);
      EXPECT_EQ(month, fields.month);
    }
  }
}

TEST(CommonDayAndMonth, AgreesWithCommonDateFieldsOnRandomLines) {
  std::mt19937 random(1013);
  const std::string pool = "0123456789012345678901234567890123456789&. ;A";
  for (int round = 0; round < 50000; ++round) {
    std::string line(random() % 18, ' ');
    for (char& byte : line) byte = pool[random() % pool.size()];
    if (random() % 2 == 0 && line.size() >= 6) line[2] = line[5] = '.';
    DateFields fields;
    const bool common = CommonDateFields(line, fields);
    Int16 day = -1;
    Int16 month = -1;
    ASSERT_EQ(CommonDayAndMonth(line, day, month), common) << line;
    if (!common) continue;
    ASSERT_EQ(day, fields.day) << line;
    ASSERT_EQ(month, fields.month) << line;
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
// read the shortcut way and by the number rules alone; TryReadDateFields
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
