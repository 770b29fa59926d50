/*
 * Reads a dated line's fields by the number rules, and offers the throwing reading in a form that
 * gives nothing instead.
 */
#include "entries/date_fields.h"

#include <optional>
#include <string_view>

#include "text/failure.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

Int16 FieldByRules(std::string_view field) {
  return RoundToInt16(NumberFromText(field), FailurePlace::kListFieldRounding);
}

// Only the field's own columns count, so a field never reads into its neighbour.
std::string_view Columns(std::string_view line, std::size_t firstColumn, std::size_t width) {
  // Columns count from 1, so column 4 starts at index 3; a line that ends before it gives an empty
  // field, where substr could throw.
  const std::size_t from = firstColumn - 1;
  return from >= line.size() ? std::string_view() : line.substr(from, width);
}

}  // namespace

DateFields DateFieldsByRules(const ListLine& line) {
  return DateFields{FieldByRules(Columns(line.columns, 1, 2)), FieldByRules(Columns(line.columns, 4, 2)),
                    FieldByRules(Columns(line.columns, 7, 4))};
}

std::optional<DateFields> TryReadDateFields(const ListLine& line) {
  try {
    return ReadDateFields(line);
  } catch (const Failure&) {
    // Only a Failure counts as an unreadable date; other exceptions pass through.
    return std::nullopt;
  }
}

}  // namespace tagesblick
