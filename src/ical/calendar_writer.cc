#include "ical/calendar_writer.h"

#include <array>

#include "ical/shown_text.h"
#include "ical/yearly_rule.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

// Four digits of a year from 1000 to 9999 and two each of month and day, as
// in "20240229".
void AppendDate(std::string& out, Int16 year, Int16 month, Int16 day) {
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const std::array<char, 8> digits = {digit(year / 1000), digit(year / 100), digit(year / 10), digit(year),
                                      digit(month / 10),  digit(month),      digit(day / 10),  digit(day)};
  out.append(digits.data(), digits.size());
}

}  // namespace

std::string UtcDateTimeText(std::time_t time) {
  struct tm utc {};
  gmtime_r(&time, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
  return text.data();
}

CalendarWriter::CalendarWriter(OutputBytes& target, std::string_view stamp, Int16 currentYear)
    : lines(target), stampLine("DTSTAMP:"), year(currentYear), scratch(ScratchConsole()) {
  stampLine += stamp;
}

void CalendarWriter::Begin() {
  lines.Whole("BEGIN:VCALENDAR");
  lines.Whole("VERSION:2.0");
  lines.Whole("PRODID:-//tagesblick//tagesblick " TAGESBLICK_VERSION "//DE");
  lines.Whole("CALSCALE:GREGORIAN");
  lines.Whole("METHOD:PUBLISH");
  for (const std::string_view name : {"X-WR-CALNAME:", "NAME:"}) {
    lines.Begin(name);
    lines.AppendText(kCalendarName);
    lines.End();
  }
}

void CalendarWriter::End() {
  EndEvent();
  lines.Whole("END:VCALENDAR");
}

bool CalendarWriter::BeginEvent(const CalendarEntry& entry) {
  EndEvent();
  const std::optional<YearlyRule> rule =
      YearlyRuleOf(entry.commonDay, entry.leapDay, StartYearOf(entry.birthYear, year));
  if (!rule) return false;
  summary.clear();
  AppendShownText(summary, entry.text, scratch);
  // An age changes from year to year; one recurring event shows the year of
  // birth instead.
  if (entry.birthYear > 0) {
    summary += " (*";
    AppendNumberTextWithoutBlank(summary, entry.birthYear);
    summary += ')';
  }
  uid.assign("UID:");
  uids.Append(uid, entry.commonDay, EntryKey(entry.day, entry.month, summary));

  lines.Whole("BEGIN:VEVENT");
  lines.Whole(uid);
  lines.Whole(stampLine);
  lines.Begin("DTSTART;VALUE=DATE:");
  note.clear();
  AppendDate(note, rule->startYear, rule->startMonth, rule->startDay);
  lines.Append(note);
  lines.End();
  if (rule->byYearDay == 0) {
    lines.Whole("RRULE:FREQ=YEARLY");
  } else {
    note.assign("RRULE:FREQ=YEARLY;BYYEARDAY=");
    AppendNumberTextWithoutBlank(note, rule->byYearDay);
    lines.Whole(note);
  }
  lines.Begin("SUMMARY:");
  lines.AppendText(summary);
  lines.End();
  lines.Whole("TRANSP:TRANSPARENT");
  eventOpen = true;
  describing = false;
  return true;
}

void CalendarWriter::AddNote(std::string_view text) {
  if (!eventOpen) return;
  note.clear();
  AppendShownText(note, text, scratch);
  if (describing) {
    lines.AppendText("\n");
  } else {
    lines.Begin("DESCRIPTION:");
    describing = true;
  }
  lines.AppendText(note);
}

void CalendarWriter::EndEvent() {
  if (!eventOpen) return;
  if (describing) lines.End();
  lines.Whole("END:VEVENT");
  eventOpen = false;
  describing = false;
}

}  // namespace tagesblick
