#include "entries/entries_for_day.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/list_pass.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

// The pending line's text and, where it has a birth year, the age. A birth
// year after the listed year gives no age: a negative one would be nonsense,
// and would stand glued to the text. Inlined always: for the twins' sake
// it has three callers, and the compiler would call it for every piece.
[[gnu::always_inline]] inline void AppendPiece(ColouredText& result, const ListingState& state) {
  result += state.pendingLine.text;
  if (state.pendingBirthYear > 0 && state.pendingBirthYear <= state.year) {
    AppendNumberText(result, Wrap16(state.year - state.pendingBirthYear));
  }
  result += ' ';
}

// Takes the date of the pending line as `fields` read it; its day-of-year
// is reckoned in the year being listed, whatever year the line names.
void TakeDate(ListingState& state, const DateFields& fields) {
  state.pendingBirthYear = fields.birthYear;
  state.pendingDay = DayOfYear(state.year, fields.month, fields.day);
}

// While the listed day lies past the pending line, every line that follows
// with an earlier date (or none) would only be read to be passed over.
struct EarlierLines {
  Int16 year;
  Int16 listedDay;
  // For each month the days 0 to 99 that lie before the listed day, by the
  // month's two digits: a common line is then passed over on one
  // comparison. Months outside 1 to 12 pass none here and are reckoned in
  // full. CommonDateFields gives any line a month below 256, so that it can
  // be looked up before the shape is known.
  std::array<std::uint8_t, 256> daysBefore{};
  std::string_view lastDated;  // the last dated line passed over

  EarlierLines(Int16 yearListed, Int16 dayListed) : year(yearListed), listedDay(dayListed) {
    const MonthStarts starts(year);
    for (Int16 month = 1; month <= 12; ++month) {
      const int before = listedDay - starts.day.at(static_cast<std::size_t>(month));
      daysBefore.at(static_cast<std::size_t>(month)) = static_cast<std::uint8_t>(std::clamp(before, 0, 100));
    }
  }

  // Inlined in both loops of the pass. The shape and the date are tested
  // side by side, with one branch; the birth year, unused, costs nothing.
  [[gnu::always_inline]] bool operator()(std::string_view bytes) {
    DateFields fields;
    const bool common = CommonDateFields(bytes, fields);
    const bool earlier = fields.day < daysBefore[static_cast<std::uint8_t>(fields.month)];
    // "&" on the two, not "&&": one branch for both.
    if ((static_cast<unsigned>(common) & static_cast<unsigned>(earlier)) != 0) {
      lastDated = bytes;
      return true;
    }
    return PassOverRarer(bytes);
  }

  // Undated lines, months outside 1 to 12, and the line that ends the pass.
  // A line of another shape ends it too: it is read by the number rules.
  [[gnu::noinline]] bool PassOverRarer(std::string_view bytes) {
    if (bytes.starts_with(';')) return true;
    DateFields fields;
    if (!CommonDateFields(bytes, fields) || DayOfYear(year, fields.month, fields.day) >= listedDay) return false;
    lastDated = bytes;
    return true;
  }
};

// Such lines are passed over where they stand in the file's buffer, as long
// as CommonDateFields reads their date, their bytes have the shape that
// PassOverCommonLines offers and another line follows, so that the next
// read still leaves the state that reading them all would leave.
template <EarlierLines (*kPass)(ListFile&, EarlierLines)>
void PassOverEarlierLines(ListingState& state) {
  const EarlierLines passed = kPass(state.channel, EarlierLines(state.year, state.day));
  // Only the last dated line's date and birth year stay pending; the buffer
  // still holds its bytes.
  if (passed.lastDated.data() == nullptr) return;
  DateFields fields;
  CommonDateFields(passed.lastDated, fields);  // true for every line passed over
  state.pendingDay = DayOfYear(state.year, fields.month, fields.day);
  state.pendingBirthYear = fields.birthYear;
}

// The ways to read a day's lines: the program's, and its plain twins.
struct FastReading {
  static void PassOver(ListingState& state) { PassOverEarlierLines<PassOverCommonLines<EarlierLines>>(state); }
  static bool Read(ListFile& file, ListLine& line) { return ReadListLine(file, line); }
  static DateFields Fields(const ListLine& line) { return ReadDateFields(line); }
};

struct ReadingByRules {
  static void PassOver(ListingState& /*state*/) {}
  static bool Read(ListFile& file, ListLine& line) { return ReadListLineBytewise(file, line); }
  static DateFields Fields(const ListLine& line) { return DateFieldsByRules(line); }
};

struct ReadingWithoutAvx2 : FastReading {
  static void PassOver(ListingState& state) {
    PassOverEarlierLines<PassOverCommonLinesWithoutAvx2<EarlierLines>>(state);
  }
};

template <typename Reading>
void AppendPieces(ListingState& state, ColouredText& line, std::vector<EntryPiece>* pieces) {
  // Once the file has no more lines, the pending line has been shown or
  // passed over already.
  if (state.listExhausted) return;
  while (state.day >= state.pendingDay) {
    if (state.day == state.pendingDay) {
      const std::size_t begin = line.size();
      AppendPiece(line, state);
      if (pieces != nullptr) {
        pieces->push_back(EntryPiece{begin, begin + state.pendingLine.text.size(), line.size(), state.pendingBirthYear,
                                     state.pendingLine.number});
      }
    } else {
      Reading::PassOver(state);
    }
    if (!Reading::Read(state.channel, state.pendingLine)) {
      state.listExhausted = true;
      break;
    }
    // An undated line keeps the date and year of the dated line above it.
    if (!IsUndated(state.pendingLine)) TakeDate(state, Reading::Fields(state.pendingLine));
  }
}

template <typename Reading>
ColouredText Entries(ListingState& state) {
  ColouredText result(kEntriesColour);
  AppendPieces<Reading>(state, result, nullptr);
  return result;
}

}  // namespace

void AppendEntryPieces(ListingState& state, ColouredText& line, std::vector<EntryPiece>* pieces) {
  AppendPieces<FastReading>(state, line, pieces);
}

ColouredText EntriesForDay(ListingState& state) { return Entries<FastReading>(state); }

ColouredText EntriesForDayByRules(ListingState& state) { return Entries<ReadingByRules>(state); }

ColouredText EntriesForDayWithoutAvx2(ListingState& state) { return Entries<ReadingWithoutAvx2>(state); }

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
