// Today's date and where the listing window starts.
#pragma once

#include <string_view>

#include "calendar/civil_date.h"
#include "calendar/day_of_year.h"
#include "entries/listing_state.h"
#include "text/int16.h"

namespace tagesblick {

inline constexpr Int16 kFirstClockYear = 1999;
inline constexpr Int16 kDefaultSpan = 5;

// Today from the clock's text "MM-DD-YYYY", each piece read by position. A
// clock that shows a year before 1999 is taken as 1 January 1999.
CivilDate TodayFromClockText(std::string_view clockText);

// Sets state.year and returns the day-of-year of the day that lies
// state.span days before `today` (after it, for a negative span), stepping
// across as many changes of year as that takes.
Int16 WindowStart(ListingState& state, const CivilDate& today);

}  // namespace tagesblick
