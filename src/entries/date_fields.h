// The three date fields of a dated list-file line, each read from its own
// columns: day 1-2, month 4-5, birth year 7-10. ReadDateFields is the one
// reading: the two shapes nearly every line has are read from their digits
// at once (CommonDateFields), every other line by the number rules
// (DateFieldsByRules).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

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

// Two digits of a word at a time: a multiplication puts ten times each byte
// onto the one above it. Other bytes than digits give some number up to 165.
constexpr std::uint64_t kTensOntoOnes = (10 << 8) + 1;

// The day and month of a line whose columns 1, 2, 4 and 5 are digits, from
// one word.
inline void DigitDayAndMonth(const char* line, Int16& day, Int16& month) {
  std::uint64_t word = 0;
  std::memcpy(&word, line, sizeof word);
  const std::uint64_t sums = (word & 0x0F0F000F0F) * kTensOntoOnes;
  day = static_cast<Int16>((sums >> 8) & 0xFF);
  month = static_cast<Int16>((sums >> 32) & 0xFF);
}

// The year of a line whose columns 7 to 10 are digits.
inline Int16 DigitYear(const char* line) {
  std::uint32_t word = 0;
  std::memcpy(&word, line + 6, sizeof word);
  const auto sums = static_cast<std::uint32_t>((word & 0x0F0F0F0F) * kTensOntoOnes);
  return static_cast<Int16>(((sums >> 8) & 0xFF) * 100 + ((sums >> 24) & 0xFF));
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

// The fast reading: the fields of a line (its bytes from column 1) of one of
// the two common shapes, "05.03.1960 A" and "05.03. A" with no digit and no
// "&" in columns 7 to 10, as the number rules read them; false for any other
// line, and for one shorter than ten bytes. Sixteen bytes or more are marked
// all at once. `fields` is written whatever the line, with a month below
// 256, so that a caller may use it before the shape is known; it is the
// line's only where this gives true. Inlined always: in the pass over the
// lines before the window it runs for every line, and a call would cost
// more than the reading.
[[gnu::always_inline]] inline bool CommonDateFields(std::string_view line, DateFields& fields) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  if (line.size() < kDateColumns) return false;
  const unsigned marks =
      line.size() >= 16 ? date_bytes::ColumnMarksOfSixteen(line.data()) : date_bytes::ColumnMarksByWords(line.data());
  constexpr unsigned kYearDigits = 0b1111000000;  // columns 7 to 10
  date_bytes::DigitDayAndMonth(line.data(), fields.day, fields.month);
  fields.birthYear = (marks & kYearDigits) == 0 ? Int16{0} : date_bytes::DigitYear(line.data());
  return CommonShape(marks);
}

// The fields read by the number rules alone, however common the line: the
// plain twin of CommonDateFields. A field the line does not reach, or
// without a number, reads as 0. Throws error 6 or 13 for a field that the
// number rules refuse.
DateFields DateFieldsByRules(const ListLine& line);

// The one reading of a line's date fields: the fast one where the line has
// a common shape, else the number rules. Throws as DateFieldsByRules.
inline DateFields ReadDateFields(const ListLine& line) {
  DateFields fields;
  if (CommonDateFields(line.columns, fields)) return fields;
  return DateFieldsByRules(line);
}

// ReadDateFields for a caller that asks only whether the date reads: nothing
// where it throws.
std::optional<DateFields> TryReadDateFields(const ListLine& line);

}  // namespace tagesblick
