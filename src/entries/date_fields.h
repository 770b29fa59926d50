// The three date fields of a dated list-file line, each read from its own
// columns: day 1-2, month 4-5, birth year 7-10.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "entries/line_scan.h"
#include "entries/list_file.h"
#include "text/byte_words.h"
#include "text/int16.h"
#include "text/vector_bytes.h"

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

// ReadDateFields for a caller that asks only whether the date reads: nothing
// where it throws.
std::optional<DateFields> TryReadDateFields(const ListLine& line);

// The fields of a line (its bytes from column 1) when each field is digits
// alone or holds no digit and no "&", as in "05.03.1960 A" or "05.03. A";
// false for any other line.
bool CommonDateFields(std::string_view line, DateFields& fields);

namespace date_bytes {

// The bytes of `word` that are digits, each marked by its high bit, exactly.
constexpr std::uint64_t Digits(std::uint64_t word) {
  const std::uint64_t x = word ^ (kEveryByte * '0');  // a digit becomes 0..9
  return ~(((x & ~kHighBits) + kEveryByte * (0x80 - 10)) | x) & kHighBits;
}

static_assert(Digits(0x2F3A393020414630) == 0x0000808000000080, "0, 0 and 9; not '/', ':', 'F' or 'A'");

// What the first ten columns hold, in one mask: bit k where column k + 1
// is a digit, and bits 12 to 15 where the year field's columns 7 to 10 hold
// an "&", clear of their digits.
inline unsigned ColumnMarksByWords(const char* line) {
  std::uint64_t head = 0;  // columns 1-8
  std::uint64_t tail = 0;  // columns 3-10
  std::memcpy(&head, line, sizeof head);
  std::memcpy(&tail, line + 2, sizeof tail);
  const auto bits = [](std::uint64_t headMarks, std::uint64_t tailMarks) {
    return static_cast<unsigned>(GatherHighBits(headMarks) | (GatherHighBits(tailMarks) << 2));
  };
  constexpr unsigned kYear = 0b1111000000;
  return bits(Digits(head), Digits(tail)) | (bits(BytesEqualTo(head, '&'), BytesEqualTo(tail, '&')) & kYear) << 6;
}

// For a line of at least sixteen bytes, all at once where the machine has
// SSE2; the same mask.
inline unsigned ColumnMarksOfSixteen(const char* line) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  // A digit less "0" is 0 to 9, which less 9 with saturation is 0.
  const __m128i digits =
      _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), _mm_set1_epi8(9)), _mm_setzero_si128());
  const __m128i ampersands = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'));
  const __m128i columns = _mm_set_epi64x(0xFFFF, -1);                                       // 1 to 10
  const __m128i year = _mm_set_epi64x(0xFFFF, static_cast<long long>(0xFFFF000000000000));  // 7 to 10
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_and_si128(digits, columns), _mm_slli_si128(_mm_and_si128(ampersands, year), 6))));
#else
  return ColumnMarksByWords(line);
#endif
}

}  // namespace date_bytes

// Whether the first ten columns, as their marks show them, have one of the
// two shapes nearly every line has: day and month in digits and the year
// field in digits or with no digit and no "&". Told apart without a branch,
// since this runs for every line that is passed over: a one added at column
// 7 carries through all four year digits, or stops at once where there are
// none; anything else leaves a bit in the mask. Bits 10 and 11, which no
// mark has, take the carry; the marks of columns 3 and 6 lie below it.
constexpr bool CommonShape(unsigned marks) {
  constexpr unsigned kDayAndMonth = 0b11011;           // columns 1, 2, 4, 5
  constexpr unsigned kYearStart = 0b1000000;           // column 7
  constexpr unsigned kYearCarry = 0b1110000000;        // a carry that stopped inside the year
  constexpr unsigned kYearAmpersands = 0b1111U << 12;  // "&" in columns 7-10
  const unsigned sum = (marks ^ kDayAndMonth) + kYearStart;
  return (sum & (kDayAndMonth | kYearCarry | kYearAmpersands)) == 0;
}

static_assert(CommonShape(0b1111011011) && CommonShape(0b11011) && CommonShape(0b1111111111),
              "05.03.1960, 05.03. and ten digits");
static_assert(!CommonShape(0b1101011011) && !CommonShape(0b1000000011011) && !CommonShape(0b1111010011),
              "a year of three digits, an \"&\" in the year, a month of one digit");

// The day and month of a line whose columns 1, 2, 4 and 5 are digits, from
// one word: a multiplication puts ten times each first digit onto the
// second. Other bytes give some day and month from 0 to 165.
inline void DigitDayAndMonth(const char* line, Int16& day, Int16& month) {
  std::uint64_t word = 0;
  std::memcpy(&word, line, sizeof word);
  const std::uint64_t sums = (word & 0x0F0F000F0F) * ((10 << 8) + 1);
  day = static_cast<Int16>((sums >> 8) & 0xFF);
  month = static_cast<Int16>((sums >> 32) & 0xFF);
}

// The day and month of CommonDateFields, for the lines it accepts; the two
// common shapes are read from their digits, the others the general way.
inline bool CommonDayAndMonth(std::string_view line, Int16& day, Int16& month) {
  if (line.size() >= kDateColumns) {
    const unsigned marks =
        line.size() >= 16 ? date_bytes::ColumnMarksOfSixteen(line.data()) : date_bytes::ColumnMarksByWords(line.data());
    if (CommonShape(marks)) {
      DigitDayAndMonth(line.data(), day, month);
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
