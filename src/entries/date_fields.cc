#include "entries/date_fields.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "text/ascii.h"
#include "text/failure.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

Int16 FieldByRules(std::string_view field) {
  return RoundToInt16(NumberFromText(field), FailurePlace::kListFieldRounding);
}

// Two shapes need the number rules no further: a field of digits alone is
// plainly their number, and one with no digit and no "&" (which could begin
// a hexadecimal number) spells no number and reads as 0.
std::optional<Int16> PlainField(std::string_view field) {
  bool allDigits = true;
  bool mayBeNumber = false;
  std::int32_t value = 0;
  for (const char c : field) {
    if (IsAsciiDigit(c)) {
      value = value * 10 + (c - '0');
      mayBeNumber = true;
    } else {
      allDigits = false;
      mayBeNumber = mayBeNumber || c == '&';
    }
  }
  if (!mayBeNumber) return 0;
  if (allDigits) return static_cast<Int16>(value);  // at most four digits
  return std::nullopt;
}

Int16 Field(std::string_view field) {
  const std::optional<Int16> plain = PlainField(field);
  return plain ? *plain : FieldByRules(field);
}

// Only the field's own columns count, so a field never reads into its neighbour.
std::string_view Columns(std::string_view line, std::size_t firstColumn, std::size_t width) {
  const std::size_t from = firstColumn - 1;
  return from >= line.size() ? std::string_view() : line.substr(from, width);
}

// "DD.MM.YYYY" in digits, whatever the separators: the ten bytes are taken
// as two words, and every digit byte checked at once.
// Fills `fields` through a reference: a returned optional of three 16-bit
// fields is stored in pieces and loaded whole, which stalls the processor.
bool WrittenDate(std::string_view line, DateFields& fields) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  if (line.size() < kDateColumns) return false;
  std::uint64_t head = 0;  // bytes 0..7: D D . M M . Y Y
  std::uint16_t tail = 0;  // bytes 8, 9: Y Y
  std::memcpy(&head, line.data(), sizeof head);
  std::memcpy(&tail, line.data() + sizeof head, sizeof tail);
  constexpr std::uint64_t kDigitBytes = 0xFFFF00FFFF00FFFF;  // all but the two separators
  const std::uint64_t word = (head & kDigitBytes) | (0x3030303030303030 & ~kDigitBytes);
  const std::uint64_t pair = tail | 0x3030303030300000;
  const auto allDigits = [](std::uint64_t w) {
    return (w & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030 &&
           ((w + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030;
  };
  if (!allDigits(word) || !allDigits(pair)) return false;
  const auto digit = [&line](std::size_t at) { return line[at] - '0'; };
  fields.day = static_cast<Int16>(digit(0) * 10 + digit(1));
  fields.month = static_cast<Int16>(digit(3) * 10 + digit(4));
  fields.birthYear = static_cast<Int16>(digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9));
  return true;
}

}  // namespace

bool CommonDateFields(std::string_view line, DateFields& fields) {
  if (WrittenDate(line, fields)) return true;
  const std::optional<Int16> day = PlainField(Columns(line, 1, 2));
  const std::optional<Int16> month = PlainField(Columns(line, 4, 2));
  const std::optional<Int16> birthYear = PlainField(Columns(line, 7, 4));
  if (!day || !month || !birthYear) return false;
  fields = DateFields{*day, *month, *birthYear};
  return true;
}

DateFields ReadDateFields(const ListLine& line) {
  if (DateFields written; WrittenDate(line.columns, written)) return written;
  // Day and month in digits and no year, as in "05.03. A".
  if (line.columns.size() == kDateColumns && CommonShape(date_bytes::ColumnMarksByWords(line.columns.data()))) {
    DateFields fields;
    DigitDayAndMonth(line.columns.data(), fields.day, fields.month);
    return fields;
  }
  return DateFields{Field(Columns(line.columns, 1, 2)), Field(Columns(line.columns, 4, 2)),
                    Field(Columns(line.columns, 7, 4))};
}

std::optional<DateFields> TryReadDateFields(const ListLine& line) {
  try {
    return ReadDateFields(line);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

DateFields DateFieldsByRules(const ListLine& line) {
  return DateFields{FieldByRules(Columns(line.columns, 1, 2)), FieldByRules(Columns(line.columns, 4, 2)),
                    FieldByRules(Columns(line.columns, 7, 4))};
}

}  // namespace tagesblick
