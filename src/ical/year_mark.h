// What follows an entry's text in its event's SUMMARY when the entry has a
// year: a recurring event cannot show an age, so it names the year itself,
// as the year of birth of a birthday or the first year of an anniversary.
#pragma once

#include <string_view>

namespace tagesblick {

inline constexpr std::string_view kBirthMark = " (*";      // "Onkel Jürgen (*1958)"
inline constexpr std::string_view kSinceMark = " (seit ";  // "Hochzeitstag (seit 1996)"

// Whether the text as shown names an anniversary rather than a person's
// birth: its first word ends in "tag" but not in "Geburtstag" (Jahrestag,
// Hochzeitstag, Tag der Deutschen Einheit), it begins with "Ereignis", or
// it holds "Hochzeit"; ASCII letters in either case.
bool IsAnniversary(std::string_view shown);

}  // namespace tagesblick
