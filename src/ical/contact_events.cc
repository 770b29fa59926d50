/*
 * Dates and list entries are compared by one key: the day in a common year, the day in a leap year
 * and the shortened text. The keys of the list are sorted once, each date is looked up among them,
 * and those not found go to the writer in the order given.
 */
#include "ical/contact_events.h"

#include <algorithm>
#include <tuple>

#include "calendar/day_of_year.h"
#include "entries/list_file.h"
#include "ical/shown_text.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

std::string_view FirstCharacters(std::string_view text) {
  return text.substr(0, LengthOfFirstCharacters(text, kTextCharacters));
}

bool Before(const ListedEntry& a, const ListedEntry& b) {
  return std::tie(a.commonDay, a.leapDay, a.shown) < std::tie(b.commonDay, b.leapDay, b.shown);
}

}  // namespace

ListedEntry ListedEntryOf(std::size_t line, Int16 commonDay, Int16 leapDay, std::string_view text) {
  ListedEntry entry{line, commonDay, leapDay, {}};
  AppendShownText(entry.shown, text);
  // Cut after the conversion, so that the limit counts characters as shown, not bytes of the file.
  entry.shown.resize(FirstCharacters(entry.shown).size());
  return entry;
}

ContactEvents WriteContactEvents(CalendarWriter& writer, std::span<const DatedContact> dates,
                                 const std::vector<ListedEntry>& listed) {
  std::vector<ListedEntry> sorted = listed;
  std::sort(sorted.begin(), sorted.end(), Before);
  ContactEvents written;
  for (const DatedContact& date : dates) {
    const ListedEntry key{0, DayOfYear(kCommonYear, date.month, date.day), DayOfYear(kLeapYear, date.month, date.day),
                          std::string(FirstCharacters(date.text))};
    // The search relies on the order of the sort; Before ignores the line number, so the key's 0
    // does not matter.
    if (std::binary_search(sorted.begin(), sorted.end(), key, Before)) {
      ++written.inList;
      continue;
    }
    const CalendarEntry entry{key.commonDay, key.leapDay, date.day, date.month, date.year, date.text};
    if (writer.BeginEvent(entry)) ++written.events;
  }
  // BeginEvent leaves its event open for notes, so the last one is ended here.
  writer.EndEvent();
  return written;
}

}  // namespace tagesblick
