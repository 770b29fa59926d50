#include "ical/calendar_writer.h"

#include <array>

#include "calendar/day_of_year.h"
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

// A year of four digits as they stand, any other the general way.
void AppendYear(std::string& out, Int16 year) {
  if (year < 1000 || year > 9999) return AppendNumberTextWithoutBlank(out, year);
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const std::array<char, 4> digits = {digit(year / 1000), digit(year / 100), digit(year / 10), digit(year)};
  out.append(digits.data(), digits.size());
}

constexpr std::string_view kEventHead = "BEGIN:VEVENT\r\nUID:";

}  // namespace

std::string UtcDateTimeText(std::time_t time) {
  struct tm utc {};
  gmtime_r(&time, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
  return text.data();
}

CalendarWriter::CalendarWriter(OutputBytes& target, std::string_view stamp, Int16 currentYear)
    : out(target), lines(target), stampToStart("\r\nDTSTAMP:"), year(currentYear), scratch(ScratchConsole()) {
  stampToStart += stamp;
  stampToStart += "\r\nDTSTART;VALUE=DATE:";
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

// The start month and day of a rule, kept for the last days and kind of
// start year asked for: the entries of a day come one after another.
YearlyRule CalendarWriter::RuleOf(const CalendarEntry& entry, Int16 startYear, bool& made) {
  const Int16 leap = IsLeapYear(startYear);
  RuleMemo& memo = memos[static_cast<std::size_t>(leap)];
  if (memo.commonDay != entry.commonDay || memo.leapDay != entry.leapDay || !memo.rule) {
    memo.commonDay = entry.commonDay;
    memo.leapDay = entry.leapDay;
    memo.rule = YearlyRuleOf(entry.commonDay, entry.leapDay, startYear);
  }
  made = memo.rule.has_value();
  if (!made) return {};
  YearlyRule rule = *memo.rule;
  rule.startYear = startYear;
  return rule;
}

bool CalendarWriter::BeginEvent(const CalendarEntry& entry) {
  EndEvent();
  bool made = false;
  const YearlyRule rule = RuleOf(entry, StartYearOf(entry.birthYear, year), made);
  if (!made) return false;
  summary.clear();
  AppendShownText(summary, entry.text, scratch);
  // An age changes from year to year; one recurring event shows the year of
  // birth instead.
  if (entry.birthYear > 0) {
    summary += " (*";
    AppendYear(summary, entry.birthYear);
    summary += ')';
  }
  uid.assign(kEventHead);
  uids.Append(uid, entry.commonDay, EntryKey(entry.day, entry.month, summary));
  uid += stampToStart;
  AppendDate(uid, rule.startYear, rule.startMonth, rule.startDay);
  if (rule.byYearDay == 0) {
    uid += "\r\nRRULE:FREQ=YEARLY\r\n";
  } else {
    uid += "\r\nRRULE:FREQ=YEARLY;BYYEARDAY=";
    AppendNumberTextWithoutBlank(uid, rule.byYearDay);
    uid += "\r\n";
  }
  out.Append(uid);
  lines.TextLine("SUMMARY:", summary);
  out.Append("TRANSP:TRANSPARENT\r\n");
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
  out.Append("END:VEVENT\r\n");
  eventOpen = false;
  describing = false;
}

}  // namespace tagesblick
