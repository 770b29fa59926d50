// --ics with --kontakte: the contacts' birthdays and anniversaries as
// events after the list's, each on the days the listing shows it, and none
// that the list already holds.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ical/calendar_writer.h"
#include "text/int16.h"

namespace tagesblick {

// What the listing compares of an event of the list: the days it is shown
// on and the first 40 characters of its text as they are shown (UTF-8).
struct ListedEntry {
  std::size_t line = 0;  // of the list
  Int16 commonDay = 0;
  Int16 leapDay = 0;
  std::string shown;
};

// The same from a list line's text (its bytes as the file holds them).
ListedEntry ListedEntryOf(std::size_t line, Int16 commonDay, Int16 leapDay, std::string_view text);

// A contact's date as the export is handed it: the cards are read, and
// their dates sorted, by the caller.
struct DatedContact {
  Int16 day = 0;
  Int16 month = 0;
  Int16 year = 0;         // 0: not known
  std::string_view text;  // UTF-8, whole: a name, or "Jahrestag " and the name
};

struct ContactEvents {
  std::size_t events = 0;
  std::size_t inList = 0;  // left out: the list holds them
};

// Writes an event for each of the sorted `dates` that no entry of `listed`
// holds: shown on the same days with the same first 40 characters.
ContactEvents WriteContactEvents(CalendarWriter& writer, std::span<const DatedContact> dates,
                                 const std::vector<ListedEntry>& listed);

}  // namespace tagesblick
