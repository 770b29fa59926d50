#include "ical/calendar_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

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
constexpr std::string_view kSummaryHead = "SUMMARY:";
constexpr std::string_view kTransparent = "TRANSP:TRANSPARENT\r\n";

// The lines after the start date: "\r\nRRULE:...\r\n".
std::string RuleLines(const YearlyRule& rule) {
  std::string lines;
  if (rule.byYearDay == 0) {
    lines = "\r\nRRULE:FREQ=YEARLY\r\n";
  } else {
    lines = "\r\nRRULE:FREQ=YEARLY;BYYEARDAY=";
    AppendNumberTextWithoutBlank(lines, rule.byYearDay);
    lines += "\r\n";
  }
  return lines;
}

char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// "00" to "99", two bytes each.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// `value` from 0 to 99 as two digits.
char* PutTwoDigits(char* at, int value) {
  std::memcpy(at, kDigitPairs.data() + 2 * static_cast<std::size_t>(value), 2);
  return at + 2;
}

// `value` from 1000 to 9999 as its four digits.
char* PutFourDigits(char* at, int value) { return PutTwoDigits(PutTwoDigits(at, value / 100), value % 100); }

// The bytes of `text`, which lie in room that can be read on to a multiple
// of sixteen bytes, as can the target be written.
char* PutInPieces(char* at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += 16) std::memcpy(at + i, text.data() + i, 16);
  return at + text.size();
}

char* PutDigits(char* at, int value, int count) {
  for (int i = count; i-- > 0; value /= 10) at[i] = static_cast<char>('0' + value % 10);
  return at + count;
}

}  // namespace

std::string UtcDateTimeText(std::time_t time) {
  struct tm utc {};
  gmtime_r(&time, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
  return text.data();
}

CalendarWriter::CalendarWriter(OutputBytes& target, std::string_view stamp, Int16 currentYear, EventPath path,
                               CalendarForm form)
    : out(target),
      lines(target),
      stampToStart("\r\nDTSTAMP:"),
      year(currentYear),
      scratch(ScratchConsole()),
      eventPath(path),
      calendarForm(form) {
  stampToStart += stamp;
  if (form == CalendarForm::kStoredItems) {
    stampToStart += "\r\nLAST-MODIFIED:";
    stampToStart += stamp;
  }
  stampToStart += "\r\nDTSTART;VALUE=DATE:";
  if (stampToStart.size() <= stampRoom.size()) {
    stampRoomSize = stampToStart.size();
    std::memcpy(stampRoom.data(), stampToStart.data(), stampRoomSize);
  }
}

void CalendarWriter::Begin() {
  lines.Whole("BEGIN:VCALENDAR");
  lines.Whole("VERSION:2.0");
  lines.Begin("PRODID:");
  lines.Append(kProductIdHead);
  lines.Append(TAGESBLICK_VERSION "//DE");
  lines.End();
  lines.Whole("CALSCALE:GREGORIAN");
  if (calendarForm == CalendarForm::kFile) lines.Whole("METHOD:PUBLISH");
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

// The rule of the last days and kind of start year asked for, and its
// lines: the entries of a day come one after another.
const CalendarWriter::RuleMemo& CalendarWriter::MemoOf(const CalendarEntry& entry, Int16 startYear) {
  const Int16 leap = IsLeapYear(startYear);
  RuleMemo& memo = memos[static_cast<std::size_t>(leap)];
  if (memo.commonDay != entry.commonDay || memo.leapDay != entry.leapDay || !memo.rule) {
    memo.commonDay = entry.commonDay;
    memo.leapDay = entry.leapDay;
    memo.rule = YearlyRuleOf(entry.commonDay, entry.leapDay, startYear);
    if (memo.rule) {
      const std::string text = RuleLines(*memo.rule);
      memo.ruleLinesSize = std::min(text.size(), memo.ruleLines.size());
      std::memcpy(memo.ruleLines.data(), text.data(), memo.ruleLinesSize);
    }
  }
  return memo;
}

bool CalendarWriter::BeginEvent(const CalendarEntry& entry) {
  EndEvent();
  const Int16 startYear = StartYearOf(entry.birthYear, year);
  const RuleMemo& memo = MemoOf(entry, startYear);
  if (!memo.rule) return false;
  YearlyRule rule = *memo.rule;
  rule.startYear = startYear;
  if (eventPath != EventPath::kQuick || !PutQuickEvent(entry, rule, memo)) {
    PutPlainEvent(entry, rule);
  }
  eventOpen = true;
  describing = false;
  return true;
}

// The event of a text of at most kQuickTextBytes without ESC and a start
// year of four digits, put together in place; false, with nothing written
// and nothing counted, for any other.
bool CalendarWriter::PutQuickEvent(const CalendarEntry& entry, const YearlyRule& rule, const RuleMemo& memo) {
  if (entry.text.size() > kQuickTextBytes || stampRoomSize == 0 || rule.startYear < 1000 || rule.startYear > 9999 ||
      rule.startMonth < 0 || rule.startMonth > 99 || rule.startDay < 0 || rule.startDay > 99) {
    return false;
  }
  bool mayEscape = false;
  char* end = PutShownText(shown.data(), entry.text, mayEscape);
  if (end == nullptr) return false;
  if (entry.birthYear > 0) {
    if (entry.birthYear > 9999) return false;
    end = Put(end, " (*");
    end = entry.birthYear >= 1000 ? PutFourDigits(end, entry.birthYear)
                                  : PutDigits(end, entry.birthYear,
                                              entry.birthYear >= 100  ? 3
                                              : entry.birthYear >= 10 ? 2
                                                                      : 1);
    *end++ = ')';
  }
  const std::string_view summaryText(shown.data(), static_cast<std::size_t>(end - shown.data()));
  const std::uint64_t key = EntryKey(entry.day, entry.month, summaryText);
  // Most summaries fit on their line and need no escape: then the whole
  // event goes in at once.
  const bool wholeSummary = !mayEscape && kSummaryHead.size() + summaryText.size() <= kContentLineOctets;
  const std::size_t before = out.Size();
  // The stamp and rule lines are copied whole, the summary in pieces of
  // sixteen.
  const std::size_t most = kEventHead.size() + EventUids::kMostBytes + kStampRoom + 8 + kRuleLinesRoom +
                           (wholeSummary ? kSummaryHead.size() + summaryText.size() + 16 + kTransparent.size() : 0);
  char* const begin = out.Extend(most);
  char* at = Put(begin, kEventHead);
  at = uids.Put(at, entry.commonDay, key);
  std::memcpy(at, stampRoom.data(), kStampRoom);
  at += stampRoomSize;
  at = PutFourDigits(at, rule.startYear);
  at = PutTwoDigits(at, rule.startMonth);
  at = PutTwoDigits(at, rule.startDay);
  std::memcpy(at, memo.ruleLines.data(), kRuleLinesRoom);
  at += memo.ruleLinesSize;
  if (wholeSummary) {
    at = Put(at, kSummaryHead);
    at = PutInPieces(at, summaryText);
    at = Put(at, kContentLineEnd);
    at = Put(at, kTransparent);
  }
  out.KeepFirst(before + static_cast<std::size_t>(at - begin));
  if (!wholeSummary) {
    lines.TextLine(kSummaryHead, summaryText);
    out.Append(kTransparent);
  }
  return true;
}

void CalendarWriter::PutPlainEvent(const CalendarEntry& entry, const YearlyRule& rule) {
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
  lines.TextLine(kSummaryHead, summary);
  out.Append(kTransparent);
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
