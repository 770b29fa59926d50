// Where the listing of a whole year shows each line of the list file, in a
// common year and in a leap year alike, reckoned line by line as the reader
// meets them, with the listing's own reading of the date fields.
#pragma once

#include <optional>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {

struct LineFate {
  // The day-of-year on which the listing of a whole common year / a whole
  // leap year (days 1 to 365 / 366, the file read from its top as the
  // listing does each year) shows this line; 0: never shown in that kind
  // of year. An undated ";" line shares the fate of the dated line above it
  // (never, when none is above).
  Int16 commonDay = 0;
  Int16 leapDay = 0;
  // Non-zero when reading this line's date ends the listing of that kind of
  // year with a failure report, on that day: the day's line is not printed,
  // so the lines above with this day as their fate are lost too, and no line
  // below is shown. 0 when the line is not reached in that kind of year.
  Int16 commonFailDay = 0;
  Int16 leapFailDay = 0;
  std::optional<Failure> failure;  // what its date fields throw, when read
};

// Fed each line in file order as ReadListLine gives them; keeps a few
// numbers, whatever the file's length.
struct LineFates {
  LineFate Next(const ListLine& line);

  // The same, and the line's date fields as read for it into `fields`
  // (all 0 for an undated line or one whose date fails), so that a caller
  // needs no second reading.
  LineFate Next(const ListLine& line, DateFields& fields);

  // The listing of one kind of year, as far as the lines fed so far take it.
  struct YearReader {
    Int16 year = 0;
    Int16 length = 0;
    Int16 reach = 1;          // the day being listed when the next line is read
    Int16 lastDatedDay = 0;   // fate of the last dated line: undated lines share it
    bool beyondYear = false;  // a line dated past the year's end waits for ever
    bool failed = false;      // the listing has ended with a failure report
  };
  YearReader common{kCommonYear, YearLength(kCommonYear)};
  YearReader leap{kLeapYear, YearLength(kLeapYear)};
};

}  // namespace tagesblick
