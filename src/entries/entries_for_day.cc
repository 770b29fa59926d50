#include "entries/entries_for_day.h"

#include <string_view>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

// The pending line's text and, where it has a birth year, the age.
void AppendPiece(ColouredText& result, const ListingState& state) {
  result += state.pendingLine.text;
  if (state.pendingBirthYear > 0) AppendNumberText(result, Wrap16(state.year - state.pendingBirthYear));
  result += ' ';
}

// Reads the date of the pending line; its day-of-year is reckoned in the
// year being listed, whatever year the line names.
void TakeDate(ListingState& state) {
  const DateFields fields = ReadDateFields(state.pendingLine);
  state.pendingBirthYear = fields.birthYear;
  state.pendingDay = DayOfYear(state.year, fields.month, fields.day);
}

// While the listed day lies past the pending line, every line that follows
// with an earlier date (or none) would only be read to be passed over. Such
// lines are passed over where they stand in the file's buffer, as long as
// they have the common shape and another line follows, so that the next read
// still leaves the state that reading them all would leave.
void PassOverEarlierLines(ListingState& state) {
  // Copies, so that the loop keeps them in registers rather than in memory
  // that the list bytes might alias.
  const Int16 year = state.year;
  const Int16 listedDay = state.day;
  const MonthStarts starts(year);
  Int16 pendingDay = state.pendingDay;
  std::string_view lastDated;  // the last dated line passed over
  PassOverCommonLines(state.channel, [&](std::string_view bytes) {
    if (bytes.starts_with(';')) return true;
    Int16 day = 0;
    Int16 month = 0;
    if (!CommonDayAndMonth(bytes, day, month)) return false;
    const Int16 dayOfYear = starts.DayOfYearOf(year, month, day);
    if (dayOfYear >= listedDay) return false;
    pendingDay = dayOfYear;
    lastDated = bytes;
    return true;
  });
  // Only the last dated line's birth year stays pending; the buffer still
  // holds its bytes.
  if (lastDated.data() == nullptr) return;
  DateFields fields;
  CommonDateFields(lastDated, fields);
  state.pendingDay = pendingDay;
  state.pendingBirthYear = fields.birthYear;
}

}  // namespace

void AppendEntryPieces(ListingState& state, ColouredText& line) {
  // Once the file has no more lines, the pending line has been shown or
  // passed over already.
  if (state.listExhausted) return;
  while (state.day >= state.pendingDay) {
    if (state.day == state.pendingDay) {
      AppendPiece(line, state);
    } else {
      PassOverEarlierLines(state);
    }
    if (!ReadListLine(state.channel, state.pendingLine)) {
      state.listExhausted = true;
      break;
    }
    // An undated line keeps the date and year of the dated line above it.
    if (!IsUndated(state.pendingLine)) TakeDate(state);
  }
}

ColouredText EntriesForDay(ListingState& state) {
  ColouredText result(kEntriesColour);
  AppendEntryPieces(state, result);
  return result;
}

void RestartEntries(ListingState& state) {
  if (!RewindListFile(state.channel)) {
    state.listExhausted = true;
    return;
  }
  state.pendingLine = ListLine{};
  state.pendingDay = 0;
  state.pendingBirthYear = 0;
  state.listExhausted = false;
}

}  // namespace tagesblick
