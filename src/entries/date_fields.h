// The three date fields of a dated list-file line, each read from its own
// columns: day 1-2, month 4-5, birth year 7-10.
#pragma once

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

// The same fields, each read by the number rules however common the line;
// ReadDateFields must always agree with it.
DateFields DateFieldsByRules(const ListLine& line);

}  // namespace tagesblick
