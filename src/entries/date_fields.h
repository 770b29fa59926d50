// The three date fields of a dated list-file line, each read from its own
// columns: day 1-2, month 4-5, birth year 7-10.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entries/line_scan.h"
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

// Which of the first ten columns hold a digit and which an "&": bit k for
// column k + 1.
struct ColumnClasses {
  unsigned digits = 0;
  unsigned ampersands = 0;
};

// For a line of at least ten bytes, two words at a time.
inline ColumnClasses ClassesByWords(const char* line) {
  std::uint64_t head = 0;  // columns 1-8
  std::uint64_t tail = 0;  // columns 3-10
  std::memcpy(&head, line, sizeof head);
  std::memcpy(&tail, line + 2, sizeof tail);
  const auto bits = [](std::uint64_t headMarks, std::uint64_t tailMarks) {
    return static_cast<unsigned>(GatherHighBits(headMarks) | (GatherHighBits(tailMarks) << 2));
  };
  return {bits(Digits(head), Digits(tail)), bits(Equal(head, '&'), Equal(tail, '&'))};
}

// For a line of at least sixteen bytes, all at once where the machine has SSE2.
inline ColumnClasses ClassesOfSixteen(const char* line) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  // Signed comparisons: bytes from 128 on count as below "0" and are no digits.
  const __m128i digits =
      _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), bytes));
  const __m128i ampersands = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'));
  return {static_cast<unsigned>(_mm_movemask_epi8(digits)) & 0x3FFU,
          static_cast<unsigned>(_mm_movemask_epi8(ampersands)) & 0x3FFU};
#else
  return ClassesByWords(line);
#endif
}

}  // namespace date_bytes

// The day and month of CommonDateFields, for the lines it accepts. The two
// shapes nearly every line has, day and month in digits and the year field
// in digits or with no digit and no "&", are told apart without a branch,
// since this runs for every line that is passed over; the others go the
// general way.
inline bool CommonDayAndMonth(std::string_view line, Int16& day, Int16& month) {
  if (line.size() >= kDateColumns) {
    const date_bytes::ColumnClasses classes =
        line.size() >= 16 ? date_bytes::ClassesOfSixteen(line.data()) : date_bytes::ClassesByWords(line.data());
    constexpr unsigned kDayAndMonth = 0b11011;  // columns 1, 2, 4, 5
    constexpr unsigned kYear = 0b1111000000;    // columns 7-10
    const unsigned yearDigits = classes.digits & kYear;
    const bool yearInDigits = yearDigits == kYear;
    const bool noYear = ((classes.digits | classes.ampersands) & kYear) == 0;
    const bool dayAndMonthInDigits = (classes.digits & kDayAndMonth) == kDayAndMonth;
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
