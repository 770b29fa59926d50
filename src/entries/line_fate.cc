#include "entries/line_fate.h"

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"

namespace tagesblick {
namespace {

// The day-of-year of the line's date in both kinds of year, or the failure
// that reading it throws. Only DayOfYear depends on the year, and only where
// it does not throw.
struct DateReading {
  DateFields fields;
  Int16 commonDayOfYear = 0;  // in kCommonYear and kLeapYear, where no failure
  Int16 leapDayOfYear = 0;
  std::optional<Failure> failure;
};

// Both kinds of year's month starts, reckoned once.
constexpr MonthStarts kCommonStarts(kCommonYear);
constexpr MonthStarts kLeapStarts(kLeapYear);

// Filled in place: a copy of the whole reading loads at once what was just
// stored in pieces, which stalls the processor.
void ReadDate(const ListLine& line, DateReading& reading) {
  try {
    reading.fields = ReadDateFields(line);
    // DayOfYear throws before the leap day is added: the same in every year.
    reading.commonDayOfYear = kCommonStarts.DayOfYearOf(kCommonYear, reading.fields.month, reading.fields.day);
    reading.leapDayOfYear = kLeapStarts.DayOfYearOf(kLeapYear, reading.fields.month, reading.fields.day);
  } catch (const Failure& failure) {
    reading.fields = {};
    reading.failure = failure;
  }
}

// A dated line is shown when the reader reaches it on or before its day
// and the day lies within the year; then the next line is read on that day.
// A line dated past the year's end stays pending until the year ends, and
// so does every line after it.
Int16 Shown(LineFates::YearReader& reader, Int16 dayOfYear) {
  if (dayOfYear < reader.reach) return 0;
  reader.reach = dayOfYear;
  if (dayOfYear > reader.length) {
    reader.beyondYear = true;
    return 0;
  }
  return dayOfYear;
}

struct YearFate {
  Int16 day = 0;
  Int16 failDay = 0;
};

YearFate Fate(LineFates::YearReader& reader, const ListLine& line, const DateReading& reading, Int16 dayOfYear) {
  if (reader.failed || reader.beyondYear) return {};
  if (IsUndated(line)) return {reader.lastDatedDay, 0};
  if (reading.failure) {
    reader.failed = true;
    return {0, reader.reach};
  }
  reader.lastDatedDay = Shown(reader, dayOfYear);
  return {reader.lastDatedDay, 0};
}

}  // namespace

LineFate LineFates::Next(const ListLine& line) {
  DateFields fields;
  return Next(line, fields);
}

LineFate LineFates::Next(const ListLine& line, DateFields& fields) {
  LineFate fate;
  DateReading reading;
  if (!IsUndated(line)) ReadDate(line, reading);
  fields.day = reading.fields.day;
  fields.month = reading.fields.month;
  fields.birthYear = reading.fields.birthYear;
  const YearFate inCommon = Fate(common, line, reading, reading.commonDayOfYear);
  const YearFate inLeap = Fate(leap, line, reading, reading.leapDayOfYear);
  fate.commonDay = inCommon.day;
  fate.leapDay = inLeap.day;
  fate.commonFailDay = inCommon.failDay;
  fate.leapFailDay = inLeap.failDay;
  fate.failure = reading.failure;
  return fate;
}

}  // namespace tagesblick
