// The iCalendar file of the list (RFC 5545): one VCALENDAR, a yearly
// VEVENT for every entry that the listing shows in every year, whole days
// only, so no time zone is needed.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "ical/content_lines.h"
#include "ical/event_uid.h"
#include "ical/shown_text.h"
#include "ical/yearly_rule.h"
#include "text/int16.h"
#include "text/output_bytes.h"

namespace tagesblick {

inline constexpr std::string_view kCalendarName = "Geburtstage und Jahrestage";

// Texts up to so many bytes can take the quick way; a longer one is folded
// anyway.
inline constexpr std::size_t kQuickTextBytes = 96;

// What an event is made from: a dated line of the list and where the
// listing shows it.
struct CalendarEntry {
  Int16 commonDay = 0;  // day-of-year in a common year, 0 never
  Int16 leapDay = 0;    // in a leap year
  Int16 day = 0;        // the line's fields as read
  Int16 month = 0;
  Int16 birthYear = 0;    // above 0: the age is shown, here as the year of birth
  std::string_view text;  // the line's whole text, its bytes as the file holds them
};

// "YYYYMMDDTHHMMSSZ", the UTC form of a DATE-TIME.
std::string UtcDateTimeText(std::time_t time);

// The calendar as one file (to import or subscribe to), or as the items of
// a calendar collection, one event in each (RFC 4791 forbids METHOD there,
// and a sync client compares LAST-MODIFIED).
enum class CalendarForm { kFile, kStoredItems };

// The head of every PRODID this program writes, whatever its version.
inline constexpr std::string_view kProductIdHead = "-//tagesblick//tagesblick ";

class CalendarWriter {
 public:
  // `stamp` is the DTSTAMP of every event (and its LAST-MODIFIED in the
  // stored form); the start year of an entry depends on `currentYear`.
  CalendarWriter(OutputBytes& target, std::string_view stamp, Int16 currentYear,
                 CalendarForm form = CalendarForm::kFile);

  // The calendar's head, and its end after the last event.
  void Begin();
  void End();

  // Writes the event of `entry` and leaves it open for notes; false, and
  // nothing written, when the two days make no yearly rule. A common event
  // is stored straight into the output in one go.
  bool BeginEvent(const CalendarEntry& entry);

  // BeginEvent writing every event the general way: the same bytes, and
  // the quick way's twin in the tests.
  bool BeginPlainEvent(const CalendarEntry& entry);

  // One more line of the open event's DESCRIPTION.
  void AddNote(std::string_view text);

  // Ends the open event, if one is open.
  void EndEvent();

 private:
  static constexpr std::size_t kRuleLinesRoom = 48;
  struct RuleMemo {
    Int16 commonDay = 0;
    Int16 leapDay = 0;
    std::optional<YearlyRule> rule;  // for a start year of this memo's kind
    Int16 startYear = 0;             // the one it was made for
    // The RRULE line after the line end before it, in room that is copied
    // whole.
    std::array<char, kRuleLinesRoom> ruleLines{};
    std::size_t ruleLinesSize = 0;
  };
  const RuleMemo& MemoOf(const CalendarEntry& entry, Int16 startYear);
  bool BeginEventIn(const CalendarEntry& entry, bool quick);
  bool PutQuickEvent(const CalendarEntry& entry, const YearlyRule& rule, const RuleMemo& memo);
  void PutPlainEvent(const CalendarEntry& entry, const YearlyRule& rule);

  OutputBytes& out;
  ContentLines lines;
  std::string stampToStart;  // from the line end after the UID to the start date
  // The same in room that a quick event copies whole; empty when it does
  // not fit.
  static constexpr std::size_t kStampRoom = 96;
  std::array<char, kStampRoom> stampRoom{};
  std::size_t stampRoomSize = 0;
  Int16 year;
  EventUids uids;
  std::array<RuleMemo, 2> memos;  // for a common and a leap start year
  std::string summary;            // kept from one event to the next, as are the others
  std::string uid;                // and the lines around it
  std::string note;               // and a line's pieces
  CalendarForm calendarForm;
  // The summary of a quick event, with room to be read on in pieces of sixteen.
  std::array<char, ShownTextRoom(kQuickTextBytes) + 32> shown{};
  bool eventOpen = false;
  bool describing = false;  // the DESCRIPTION line has begun
};

}  // namespace tagesblick
