// --ics with --kontakte: the contacts' birthdays and anniversaries as
// events after the list's, each on the days the listing shows it, and none
// that the list already holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_days.h"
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

struct ContactEvents {
  std::size_t events = 0;
  std::size_t inList = 0;  // left out: the list holds them
};

// Writes an event for each of the sorted `dates` that no entry of `listed`
// holds: shown on the same days with the same first 40 characters.
ContactEvents WriteContactEvents(CalendarWriter& writer, const ContactDates& dates,
                                 const std::vector<ListedEntry>& listed);

}  // namespace tagesblick
