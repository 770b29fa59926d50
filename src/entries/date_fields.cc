#include "entries/date_fields.h"

#include <cstdint>
#include <string_view>

#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only the field's own columns count, so a field never reads into its neighbour.
std::string_view FieldColumns(const ListLine& line, std::size_t firstColumn, std::size_t width) {
  const std::string_view columns = line.columns;
  const std::size_t from = firstColumn - 1;
  return from >= columns.size() ? std::string_view() : columns.substr(from, width);
}

Int16 FieldByRules(std::string_view field) {
  return RoundToInt16(NumberFromText(field), FailurePlace::kListFieldRounding);
}

// Two shapes take the number rules no further than this: a field of digits
// alone is plainly their number, and one with no digit and no "&" (which
// could begin a hexadecimal number) spells no number and reads as 0.
Int16 Field(std::string_view field) {
  bool allDigits = true;
  bool mayBeNumber = false;
  std::int32_t value = 0;
  for (const char c : field) {
    if (IsDigit(c)) {
      value = value * 10 + (c - '0');
      mayBeNumber = true;
    } else {
      allDigits = false;
      mayBeNumber = mayBeNumber || c == '&';
    }
  }
  if (!mayBeNumber) return 0;
  if (allDigits) return static_cast<Int16>(value);  // at most four digits
  return FieldByRules(field);
}

}  // namespace

DateFields ReadDateFields(const ListLine& line) {
  const std::string_view c = line.columns;
  // The written form "DD.MM.YYYY", whatever the separators.
  if (c.size() >= kDateColumns && IsDigit(c[0]) && IsDigit(c[1]) && IsDigit(c[3]) && IsDigit(c[4]) && IsDigit(c[6]) &&
      IsDigit(c[7]) && IsDigit(c[8]) && IsDigit(c[9])) {
    const auto digit = [&c](std::size_t at) { return c[at] - '0'; };
    return DateFields{static_cast<Int16>(digit(0) * 10 + digit(1)), static_cast<Int16>(digit(3) * 10 + digit(4)),
                      static_cast<Int16>(digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9))};
  }
  return DateFields{Field(FieldColumns(line, 1, 2)), Field(FieldColumns(line, 4, 2)), Field(FieldColumns(line, 7, 4))};
}

DateFields DateFieldsByRules(const ListLine& line) {
  return DateFields{FieldByRules(FieldColumns(line, 1, 2)), FieldByRules(FieldColumns(line, 4, 2)),
                    FieldByRules(FieldColumns(line, 7, 4))};
}

}  // namespace tagesblick
