#include "entries/date_fields.h"

#include <string_view>

#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

// Only the field's own columns count, so a field never reads into its neighbour.
Int16 Field(const ListLine& line, std::size_t firstColumn, std::size_t width) {
  const std::string_view columns = line.columns;
  const std::size_t from = firstColumn - 1;
  if (from >= columns.size()) return 0;
  return RoundToInt16(NumberFromText(columns.substr(from, width)), FailurePlace::kListFieldRounding);
}

}  // namespace

DateFields ReadDateFields(const ListLine& line) {
  return DateFields{Field(line, 1, 2), Field(line, 4, 2), Field(line, 7, 4)};
}

}  // namespace tagesblick
