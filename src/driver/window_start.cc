/*
 * Reads today's date from the clock's text and counts from it, in days of the year, to the first
 * day of the window.
 */
#include "driver/window_start.h"

#include <cstdint>

#include "calendar/day_of_year.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

// `from` must not lie past the text's end, or substr throws std::out_of_range; a shorter rest is
// read as it is.
Int16 ClockField(std::string_view clockText, std::size_t from, std::size_t length) {
  return RoundToInt16(NumberFromText(clockText.substr(from, length)), FailurePlace::kClockDateRounding);
}

}  // namespace

CivilDate TodayFromClockText(std::string_view clockText) {
  CivilDate today;
  today.month = ClockField(clockText, 0, clockText.size());  // the reading stops at the first "-"
  today.day = ClockField(clockText, 3, 2);
  today.year = ClockField(clockText, 6, 4);
  if (today.year < kFirstClockYear) today = CivilDate{kFirstClockYear, 1, 1};
  return today;
}

Int16 WindowStart(ListingState& state, const CivilDate& today) {
  state.year = today.year;
  // In int: a span of -32768 must reach 32768 days ahead, not wrap.
  std::int32_t start = std::int32_t{DayOfYear(today.year, today.month, today.day)} - state.span;
  // 3 January with a span of 5 gives -2; a year before it of 365 days makes that 363, 29 December.
  while (start < 1) {
    state.year = Wrap16(state.year - 1);
    start += YearLength(state.year);
  }
  // The length subtracted is that of the year being left, so the year advances only afterwards.
  while (start > YearLength(state.year)) {
    start -= YearLength(state.year);
    state.year = Wrap16(state.year + 1);
  }
  return Wrap16(start);
}

}  // namespace tagesblick
