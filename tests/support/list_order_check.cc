#include "support/list_order_check.h"

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "text/failure.h"

namespace tagesblick::testing {

std::vector<std::size_t> LinesOutOfOrder(const std::string& bytes, Int16 year) {
  ListFile file = ListFileFromBytes(bytes);
  ListLine line;
  std::vector<std::size_t> outOfOrder;
  Int16 reach = 1;  // the day being listed when the next line is read
  while (ReadListLine(file, line)) {
    if (IsUndated(line)) continue;
    Int16 day = 0;
    try {
      const DateFields fields = ReadDateFields(line);
      day = DayOfYear(year, fields.month, fields.day);
    } catch (const Failure&) {
      continue;
    }
    if (day > YearLength(year)) break;  // waits for ever, and so does all below it
    if (day < 1) continue;
    if (day < reach) {
      outOfOrder.push_back(line.number);
    } else {
      reach = day;
    }
  }
  return outOfOrder;
}

}  // namespace tagesblick::testing
