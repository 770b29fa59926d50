// The three date fields of a dated list-file line, each read from its own
// columns: day 1-2, month 4-5, birth year 7-10.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "entries/list_file.h"
#include "text/int16.h"

namespace tagesblick {

struct DateFields {
  Int16 day = 0;
  Int16 month = 0;
  Int16 birthYear = 0;  // 0 or below: no age is shown
};

// A line that begins with ";" carries no date; it goes with the dated line
// above it.
inline bool IsUndated(const ListLine& line) { return !line.columns.empty() && line.columns.front() == ';'; }

// Reads the fields; a field the line does not reach, or without a number,
// reads as 0. Throws error 6 or 13 for a field that the number rules refuse.
DateFields ReadDateFields(const ListLine& line);

// The fields of a line (its bytes from column 1) when each field is digits
// alone or holds no digit and no "&", as in "05.03.1960 A" or "05.03. A";
// false for any other line.
bool CommonDateFields(std::string_view line, DateFields& fields);

namespace date_bytes {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The bytes of `word` equal to `byte`, each marked by its high bit, exactly.
constexpr std::uint64_t Equal(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kEveryByte * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The bytes of `word` that are digits, each marked by its high bit, exactly.
constexpr std::uint64_t Digits(std::uint64_t word) {
  const std::uint64_t x = word ^ (kEveryByte * '0');  // a digit becomes 0..9
  return ~(((x & ~kHighBits) + kEveryByte * (0x80 - 10)) | x) & kHighBits;
}

static_assert(Digits(0x2F3A393020414630) == 0x0000808000000080, "0, 0 and 9; not '/', ':', 'F' or 'A'");
static_assert(Equal(0x2600002627252600, '&') == 0x8000008000008000);

}  // namespace date_bytes

// The day and month of CommonDateFields, for the lines it accepts. The two
// shapes nearly every line has, day and month in digits and the year field
// in digits or with no digit and no "&", are told apart without a branch,
// since this runs for every line that is passed over; the others go the
// general way.
inline bool CommonDayAndMonth(std::string_view line, Int16& day, Int16& month) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  using date_bytes::Digits;
  using date_bytes::Equal;
  if (line.size() >= kDateColumns) {
    std::uint64_t head = 0;  // columns 1-8: D D . M M . Y Y
    std::uint64_t tail = 0;  // columns 3-10: . M M . Y Y Y Y
    std::memcpy(&head, line.data(), sizeof head);
    std::memcpy(&tail, line.data() + 2, sizeof tail);
    constexpr std::uint64_t kDayAndMonth = 0x0000008080008080;  // columns 1, 2, 4, 5 of head
    constexpr std::uint64_t kYear = 0x8080808000000000;         // columns 7-10 of tail
    const std::uint64_t yearDigits = Digits(tail) & kYear;
    const bool yearInDigits = yearDigits == kYear;
    const bool noYear = (yearDigits | (Equal(tail, '&') & kYear)) == 0;
    const bool dayAndMonthInDigits = (Digits(head) & kDayAndMonth) == kDayAndMonth;
    if (dayAndMonthInDigits & (yearInDigits | noYear)) {
      const auto digit = [&line](std::size_t at) { return line[at] - '0'; };
      day = static_cast<Int16>(digit(0) * 10 + digit(1));
      month = static_cast<Int16>(digit(3) * 10 + digit(4));
      return true;
    }
  }
  DateFields fields;
  if (!CommonDateFields(line, fields)) return false;
  day = fields.day;
  month = fields.month;
  return true;
}

// The same fields, each read by the number rules however common the line;
// ReadDateFields must always agree with it.
DateFields DateFieldsByRules(const ListLine& line);

}  // namespace tagesblick
