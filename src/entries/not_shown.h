// Why the listing of a kind of year does not show a dated line, in the
// words that --pruefen and the calendar export both use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "entries/line_fate.h"
#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {

// A line of the list as a message names it: its number and written date.
struct NamedLine {
  std::size_t line = 0;
  std::string date;  // WrittenDate
};

// „bytes“, as a terminal shows the bytes, for a message.
std::string Quoted(std::string_view bytes);

// "05.03." as written when it is, else the first six columns quoted as
// they stand.
std::string WrittenDate(std::string_view columns);

// "1.5." for a day-of-year.
std::string ShownDate(Int16 year, Int16 dayOfYear);

// Why a line with this day-of-year of a kind of year is not shown there:
// "01.03. steht nach 10.05. aus Zeile 2", with `holder` the dated line the
// reader holds on to in that kind of year, or "„-5.01.“ gibt es nicht"
// for a day before the year.
std::string WhyNotShown(std::string_view columns, Int16 dayOfYear, const NamedLine& holder);

// A line shown in neither kind of year, with its days in a common and in a
// leap year: "...; der Eintrag erscheint nie".
std::string NeverShownReason(std::string_view columns, Int16 commonDate, Int16 leapDate, const NamedLine& commonHolder,
                             const NamedLine& leapHolder);

// Shown in one kind of year only.
std::string NeverInLeapYearsReason(std::string_view columns, Int16 leapDate, const NamedLine& leapHolder);
std::string NeverInCommonYearsReason(std::string_view columns, Int16 commonDate, const NamedLine& commonHolder);

// A dated line below the end mark (the first line dated past the year's end).
std::string BehindEndMarkReason(const NamedLine& endMark);

// A line whose date the number rules refuse: the listing ends there.
std::string EndsListingReason(std::string_view columns, const LineFate& fate);

// A line shown on these days (0: not in that kind of year) whose `text` holds
// a colour code that the renderer refuses with `failure`: a listing that
// shows that day ends there.
std::string ColourEndsListingReason(std::string_view text, const Failure& failure, Int16 commonDay, Int16 leapDay);

}  // namespace tagesblick
