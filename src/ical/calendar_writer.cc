#include "ical/calendar_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "calendar/day_of_year.h"
#include "ical/shown_text.h"
#include "ical/year_mark.h"
#include "ical/yearly_rule.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

// A year of four digits as they stand, any other the general way.
void AppendYear(std::string& out, Int16 year) {
  if (year < 1000 || year > 9999) return AppendNumberTextWithoutBlank(out, year);
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const std::array<char, 4> digits = {digit(year / 1000), digit(year / 100), digit(year / 10), digit(year)};
  out.append(digits.data(), digits.size());
}

// The year and two digits each of month and day, as in "20240229".
void AppendDate(std::string& out, const RuleDate& date) {
  AppendYear(out, date.year);
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const std::array<char, 4> digits = {digit(date.month / 10), digit(date.month), digit(date.day / 10), digit(date.day)};
  out.append(digits.data(), digits.size());
}

constexpr std::string_view kEventHead = "BEGIN:VEVENT\r\nUID:";
constexpr std::string_view kEndHead = "\r\nDTEND;VALUE=DATE:";
constexpr std::string_view kExtraHead = "RDATE;VALUE=DATE:";
constexpr std::string_view kSummaryHead = "SUMMARY:";
constexpr std::string_view kTransparent = "TRANSP:TRANSPARENT\r\n";

// The rule's line after the line end before it: "\r\nRRULE:...\r\n".
std::string RuleLines(const YearlyRule& rule) {
  std::string lines = "\r\nRRULE:FREQ=YEARLY";
  if (rule.form == RuleForm::kEndOfFebruary) {
    lines += ";BYMONTH=2;BYMONTHDAY=";
    AppendNumberTextWithoutBlank(lines, rule.value);
  } else if (rule.form == RuleForm::kDayOfYear) {
    lines += ";BYYEARDAY=";
    AppendNumberTextWithoutBlank(lines, rule.value);
  }
  lines += "\r\n";
  return lines;
}

// The same rule for a start year of the same kind, `shift` years on.
YearlyRule Shifted(YearlyRule rule, Int16 shift) {
  for (RuleDate* date : {&rule.start, &rule.end, &rule.extra}) {
    if (date->year != 0) date->year = Wrap16(date->year + shift);
  }
  return rule;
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

// A year from 1 to 9999 without leading zeros.
char* PutYearDigits(char* at, int year) {
  if (year >= 1000) return PutFourDigits(at, year);
  const int count = year >= 100 ? 3 : year >= 10 ? 2 : 1;
  for (int i = count; i-- > 0; year /= 10) at[i] = static_cast<char>('0' + year % 10);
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

CalendarWriter::CalendarWriter(OutputBytes& target, std::string_view stamp, Int16 currentYear, CalendarForm form)
    : out(target), lines(target), stampToStart("\r\nDTSTAMP:"), year(currentYear), calendarForm(form) {
  stampToStart += stamp;
  if (form == CalendarForm::kStoredItems) {
    stampToStart += "\r\nLAST-MODIFIED:";
    stampToStart += stamp;
  }
  // Every event is in its second form: clients that kept the first take
  // the new rules and summaries.
  stampToStart += "\r\nSEQUENCE:1\r\nDTSTART;VALUE=DATE:";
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
// line: the entries of a day come one after another.
const CalendarWriter::RuleMemo& CalendarWriter::MemoOf(const CalendarEntry& entry, Int16 startYear) {
  const Int16 leap = IsLeapYear(startYear);
  RuleMemo& memo = memos[static_cast<std::size_t>(leap)];
  if (memo.commonDay != entry.commonDay || memo.leapDay != entry.leapDay || !memo.rule) {
    memo.commonDay = entry.commonDay;
    memo.leapDay = entry.leapDay;
    memo.startYear = startYear;
    memo.rule = YearlyRuleOf(entry.commonDay, entry.leapDay, startYear);
    if (memo.rule) {
      const std::string text = RuleLines(*memo.rule);
      memo.ruleLinesSize = std::min(text.size(), memo.ruleLines.size());
      std::memcpy(memo.ruleLines.data(), text.data(), memo.ruleLinesSize);
    }
  }
  return memo;
}

bool CalendarWriter::BeginEvent(const CalendarEntry& entry) { return BeginEventIn(entry, true); }

bool CalendarWriter::BeginPlainEvent(const CalendarEntry& entry) { return BeginEventIn(entry, false); }

bool CalendarWriter::BeginEventIn(const CalendarEntry& entry, bool quick) {
  EndEvent();
  const Int16 startYear = StartYearOf(entry.birthYear, year);
  const RuleMemo& memo = MemoOf(entry, startYear);
  if (!memo.rule) return false;
  const YearlyRule rule = Shifted(*memo.rule, Wrap16(startYear - memo.startYear));
  if (!quick || !PutQuickEvent(entry, rule, memo)) {
    PutPlainEvent(entry, rule);
  }
  eventOpen = true;
  describing = false;
  return true;
}

namespace {

bool IsFourDigitDate(const RuleDate& date) {
  return date.year >= 1000 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
         date.day <= 99;
}

char* PutDate(char* at, const RuleDate& date) {
  return PutTwoDigits(PutTwoDigits(PutFourDigits(at, date.year), date.month), date.day);
}

}  // namespace

// The event of a text of at most kQuickTextBytes without ESC and dates of
// four-digit years, put together in place; false, with nothing written and
// nothing counted, for any other.
bool CalendarWriter::PutQuickEvent(const CalendarEntry& entry, const YearlyRule& rule, const RuleMemo& memo) {
  const bool extra = rule.extra.year != 0;
  if (entry.text.size() > kQuickTextBytes || stampRoomSize == 0 || !IsFourDigitDate(rule.start) ||
      !IsFourDigitDate(rule.end) || (extra && !IsFourDigitDate(rule.extra))) {
    return false;
  }
  bool mayEscape = false;
  char* end = PutShownText(shown.data(), entry.text, mayEscape);
  if (end == nullptr) return false;
  char* const textEnd = end;
  if (entry.birthYear > 0) {
    if (entry.birthYear > 9999) return false;
    end = Put(end, kBirthMark);
    end = PutYearDigits(end, entry.birthYear);
    *end++ = ')';
  }
  // The UID's key is made of the summary with the year of birth, as every
  // exported calendar's UIDs were before anniversaries had theirs.
  const std::uint64_t key =
      EntryKey(entry.day, entry.month, std::string_view(shown.data(), static_cast<std::size_t>(end - shown.data())));
  // The UID's count looks the key up in a table that is seldom in the
  // cache: it is fetched while the rest of the event is put together, and
  // the UID is put in last.
  uids.Prefetch(key);
  if (entry.birthYear > 0 &&
      IsAnniversary(std::string_view(shown.data(), static_cast<std::size_t>(textEnd - shown.data())))) {
    end = Put(textEnd, kSinceMark);
    end = PutYearDigits(end, entry.birthYear);
    *end++ = ')';
  }
  const std::string_view summaryText(shown.data(), static_cast<std::size_t>(end - shown.data()));
  // Most summaries fit on their line and need no escape: then the whole
  // event goes in at once.
  const bool wholeSummary = !mayEscape && kSummaryHead.size() + summaryText.size() <= kContentLineOctets;
  const std::size_t before = out.Size();
  // The stamp and rule lines are copied whole, the summary in pieces of
  // sixteen.
  constexpr std::size_t kDates = 8 + kEndHead.size() + 8;
  constexpr std::size_t kExtraLine = kExtraHead.size() + 8 + kContentLineEnd.size();
  const std::size_t most = kEventHead.size() + EventUids::kMostBytes + kStampRoom + kDates + kRuleLinesRoom +
                           kExtraLine +
                           (wholeSummary ? kSummaryHead.size() + summaryText.size() + 16 + kTransparent.size() : 0);
  char* const begin = out.Extend(most);
  char* const uidAt = Put(begin, kEventHead);
  char* const afterUid = uidAt + EventUids::kFirstBytes;
  char* at = afterUid;
  std::memcpy(at, stampRoom.data(), kStampRoom);
  at += stampRoomSize;
  at = PutDate(at, rule.start);
  at = Put(at, kEndHead);
  at = PutDate(at, rule.end);
  std::memcpy(at, memo.ruleLines.data(), kRuleLinesRoom);
  at += memo.ruleLinesSize;
  if (extra) {
    at = Put(at, kExtraHead);
    at = PutDate(at, rule.extra);
    at = Put(at, kContentLineEnd);
  }
  if (wholeSummary) {
    at = Put(at, kSummaryHead);
    at = PutInPieces(at, summaryText);
    at = Put(at, kContentLineEnd);
    at = Put(at, kTransparent);
  }
  // The second and later entry alike on a day has a longer UID.
  std::array<char, EventUids::kMostBytes> uidText{};
  const auto uidSize = static_cast<std::size_t>(
      EventUids::PutCounted(uidText.data(), entry.commonDay, key, uids.Count(entry.commonDay, key)) - uidText.data());
  if (uidSize == EventUids::kFirstBytes) {
    std::memcpy(uidAt, uidText.data(), EventUids::kFirstBytes);
  } else {
    std::memmove(uidAt + uidSize, afterUid, static_cast<std::size_t>(at - afterUid));
    std::memcpy(uidAt, uidText.data(), uidSize);
    at += uidSize - EventUids::kFirstBytes;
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
  AppendShownText(summary, entry.text);
  const std::size_t textSize = summary.size();
  // An age changes from year to year; one recurring event shows the year
  // instead.
  if (entry.birthYear > 0) {
    summary += kBirthMark;
    AppendYear(summary, entry.birthYear);
    summary += ')';
  }
  uid.assign(kEventHead);
  uids.Append(uid, entry.commonDay, EntryKey(entry.day, entry.month, summary));
  if (entry.birthYear > 0 && IsAnniversary(std::string_view(summary).substr(0, textSize))) {
    summary.resize(textSize);
    summary += kSinceMark;
    AppendYear(summary, entry.birthYear);
    summary += ')';
  }
  uid += stampToStart;
  AppendDate(uid, rule.start);
  uid += kEndHead;
  AppendDate(uid, rule.end);
  uid += RuleLines(rule);
  if (rule.extra.year != 0) {
    uid += kExtraHead;
    AppendDate(uid, rule.extra);
    uid += kContentLineEnd;
  }
  out.Append(uid);
  lines.TextLine(kSummaryHead, summary);
  out.Append(kTransparent);
}

void CalendarWriter::AddNote(std::string_view text) {
  if (!eventOpen) return;
  note.clear();
  AppendShownText(note, text);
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
