#include "driver/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/calendar_week.h"
#include "calendar/day_of_year.h"
#include "console/print_coloured.h"
#include "console/weekday_label.h"
#include "contacts/contact_days.h"
#include "contacts/contact_folder.h"
#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "driver/list_place.h"
#include "entries/entries_for_day.h"
#include "entries/list_check.h"
#include "entries/list_encoding.h"
#include "entries/listing_state.h"
#include "text/number_from_text.h"
#include "text/number_text.h"
#include "text/rounding.h"
#include "text/short_text.h"
#include "text/standard_input.h"
#include "text/tail_writer.h"

namespace tagesblick {
namespace {

constexpr Int16 kMonday = 1;

Int16 SpanFromText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  const Int16 span = RoundToInt16(NumberFromText(text), FailurePlace::kArgumentRounding);
  return span == 0 ? kDefaultSpan : span;
}

// " 5. 4.2024": the day right-aligned in three columns, the month in two.
// At most 22 bytes, " -32768. -32768.-32768".
constexpr std::size_t kDateTextRoom = 22;

// Room for the head of a day's line: the label, the date, on Mondays the
// calendar week, and the colour that the entries begin with.
constexpr std::size_t kHeadRoom =
    WeekdayLabelText::Capacity() + kDateTextRoom + kCalendarWeekTextRoom + kEntriesColour.size();

void PutDateText(TailWriter& head, Int16 dayOfMonth, Int16 month, Int16 year) {
  // Every real date: the characters are put in their columns directly.
  if (dayOfMonth >= 1 && dayOfMonth <= 99 && month >= 1 && month <= 99 && year >= 1000 && year <= 9999) {
    const auto digits = [](int value) { return kDigitPairs[static_cast<std::size_t>(value)]; };
    const auto day = digits(dayOfMonth);
    const auto monthDigits = digits(month);
    const auto century = digits(year / 100);
    const auto inCentury = digits(year % 100);
    char* const at = head.Place(11, 11);
    at[0] = ' ';
    at[1] = dayOfMonth < 10 ? ' ' : day[0];
    at[2] = day[1];
    at[3] = '.';
    at[4] = month < 10 ? ' ' : monthDigits[0];
    at[5] = monthDigits[1];
    at[6] = '.';
    at[7] = century[0];
    at[8] = century[1];
    at[9] = inCentury[0];
    at[10] = inCentury[1];
    return;
  }
  if (dayOfMonth < 10) head.Put(' ');
  if (dayOfMonth >= 0) head.Put(' ');
  PutDigits(head, dayOfMonth);
  head.Put('.');
  if (month < 10) head.Put(' ');
  PutDigits(head, month);
  head.Put('.');
  PutDigits(head, year);
}

// With contacts and no list: the line that says so, for the listing or for
// the check.
std::string MissingListNotice(const std::string& listFilePath, bool checking) {
  return "keine Liste " + listFilePath +
         (checking ? "; gepr\u00fcft werden nur die Kontakte" : "; gezeigt werden nur die Kontakte");
}

// The contacts' dates in the walk, and where it stands among them.
struct ContactsInWalk {
  ContactDates dates;
  std::size_t next = 0;
  std::vector<EntryPiece> listPieces;  // of the day being listed
  bool inListEncoding = false;         // plain output: names as the list writes its texts
  std::optional<ListEncoding> encoding;
};

// Judged once, from the list's bytes that the reader holds when the first
// contact is shown: the whole list, unless it is longer than a read.
ListEncoding NameEncoding(ContactsInWalk& contacts, const ListFile& list) {
  if (!contacts.inListEncoding) return ListEncoding::kUtf8;
  if (!contacts.encoding) {
    contacts.encoding =
        ListEncodingOf(std::string_view(list.buffer.data(), std::min(list.filled, list.buffer.size()))).Written();
  }
  return *contacts.encoding;
}

void AppendContactsOfDay(ListingState& state, ContactsInWalk& contacts, ColouredText& line) {
  const std::span<const ContactDay> shown = ContactDaysOn(contacts.dates, contacts.next, state.year, state.day);
  if (shown.empty()) return;
  AppendContactPieces(shown, state.year, contacts.listPieces, NameEncoding(contacts, state.channel), line);
}

// The whole line of the listed day. Its head, up to the entries' colour, is
// written in place. The entries come last, so the list file is read for a
// day only once the rest of its line is known; the contacts' come after the
// list's.
void AppendDayLine(ListingState& state, const CalendarYear& calendar, ContactsInWalk* contacts, ColouredText& line) {
  const Int16 weekday = calendar.WeekdayOf(state.day);
  const MonthAndDay date = calendar.MonthAndDayOf(state.day);
  {
    TailWriter head(line, kHeadRoom);
    head.PutWhole(WeekdayLabelOf(weekday, state.counter));
    PutDateText(head, date.dayOfMonth, date.month, state.year);
    if (weekday == kMonday) PutCalendarWeekText(head, calendar, state.day);
    head.Put(kEntriesColour);
  }
  if (contacts == nullptr) {
    AppendEntryPieces(state, line);
    return;
  }
  contacts->listPieces.clear();
  AppendEntryPieces(state, line, &contacts->listPieces);
  AppendContactsOfDay(state, *contacts, line);
}

// True when the step began a new year.
bool StepToNextDay(ListingState& state) {
  state.counter = Wrap16(state.counter - 1);
  state.day = Wrap16(state.day + 1);
  if (state.day <= state.yearLength) return false;
  state.day = 1;
  state.year = Wrap16(state.year + 1);
  state.yearLength = YearLength(state.year);
  RestartEntries(state);
  return true;
}

// The magnitude is taken in int: after -32767 the counter wraps no further.
bool WithinWindow(const ListingState& state) { return std::abs(std::int32_t{state.counter}) <= state.span; }

// Whether the walk from state.day passes the end of its year, reckoned in
// int: a positive span lists 2 * span + 1 days, any other one day.
bool WindowCrossesNewYear(const ListingState& state) {
  const std::int32_t days = state.span > 0 ? 2 * std::int32_t{state.span} + 1 : 1;
  return std::int32_t{state.day} + days - 1 > state.yearLength;
}

// The --kontakte paths read, and the lines that say which failed.
std::vector<std::string> ReadContacts(const RunSetup& setup, ContactsInWalk& contacts) {
  std::vector<std::string> failures;
  for (const std::string& path : setup.contactPaths) {
    const ContactPath read = ReadContactPath(path, contacts.dates, setup.today.year);
    if (const auto unread = UnreadCardsOf(read)) failures.push_back(ContactPathFailureText(read, *unread));
  }
  SortContactDates(contacts.dates);
  return failures;
}

// What is said after the last day's line.
struct WalkNotices {
  std::vector<std::string> lines;
  bool sourceFailed = false;  // a --kontakte path
};

WalkNotices ListWindow(const RunSetup& setup, TextConsole& console, ListingState& state) {
  state.span = SpanFromText(setup.numberText);
  // The contacts have no order of their own: they are read and sorted
  // before the first day is shown.
  std::optional<ContactsInWalk> contacts;
  WalkNotices notices;
  if (!setup.contactPaths.empty()) {
    contacts.emplace();
    contacts->inListEncoding = console.mode == ConsoleMode::kPlain;
    notices.lines = ReadContacts(setup, *contacts);
    notices.sourceFailed = !notices.lines.empty();
  }
  ConsoleClear(console);
  if (setup.listMissing && contacts) {
    state.channel = ListFileFromBytes({});
    notices.lines.insert(notices.lines.begin(), MissingListNotice(setup.listFilePath, false));
  } else {
    state.channel = OpenListInput(setup.listFilePath, setup.lockWait);
  }
  state.day = WindowStart(state, setup.today);
  state.counter = state.span;
  state.yearLength = YearLength(state.year);
  // A stream is read again from memory at New Year; within one year it keeps
  // nothing.
  if (WindowCrossesNewYear(state)) KeepStreamForRewind(state.channel);
  bool toldStreamTooLong = false;
  ColouredText line;  // one for every day, so its storage is reused
  CalendarYear calendar(state.year);
  do {
    if (calendar.year != state.year) calendar = CalendarYear(state.year);
    line.clear();
    AppendDayLine(state, calendar, contacts ? &*contacts : nullptr, line);
    PrintColoured(console, line);
    const bool newYear = StepToNextDay(state);
    if (newYear && contacts) contacts->next = 0;
    if (newYear && !toldStreamTooLong && StreamKeptTooLong(state.channel)) {
      toldStreamTooLong = true;
      if (setup.notice) setup.notice(kStreamTooLongNotice);
    }
  } while (WithinWindow(state));
  CloseListFile(state.channel);
  return notices;
}

// The list is not there: without --datei, at neither place that is tried.
bool ListNotFound(const Failure& failure) {
  return failure.place == FailurePlace::kOpenListFile && failure.number == ErrorNumber::kFileNotFound &&
         failure.systemError == ENOENT;
}

int ReportFailure(const RunSetup& setup, TextConsole& console, ListingState& state, const Failure& failure) {
  WriteFailureReport(console, failure);
  CloseListFile(state.channel);
  // Written after the report, so that it stands on the screen below it
  // while the key is awaited.
  if (ListNotFound(failure) && setup.notice) {
    ConsoleFlush(console);
    for (const std::string& line : setup.missingListHint) setup.notice(line);
  }
  if (setup.waitForKey) {
    WriteKeyPrompt(console);
    ConsoleFlush(console);
    setup.waitForKey();
    ConsoleEndLine(console);
  }
  return kExitFailure;
}

// Runs `work` over a fresh state; a failure anywhere in it ends in the report.
template <typename Work>
int RunReportingFailures(const RunSetup& setup, TextConsole& console, Work work) {
  ListingState state;
  try {
    return work(state);
  } catch (const Failure& failure) {
    return ReportFailure(setup, console, state, failure);
  } catch (const std::bad_alloc&) {
    return ReportFailure(setup, console, state, Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory});
  }
}

// Where the list and a contact differ only in the year, the listing shows
// the contact's: a hint at the list's line, asked of each line as the check
// reads it.
LineHints ContactYearHints(const ContactDates& dates) {
  LineHints hints;
  for (const ContactDay& date : dates.dates) {
    if (date.month <= 12 && date.day <= 31) hints.days.set(std::size_t{date.month} * 32 + date.day);
  }
  hints.hint = [&dates](const ListLine& line) -> std::optional<std::string> {
    const std::optional<YearDiffers> differs = ContactWithOtherYear(dates, line);
    if (!differs) return std::nullopt;
    return ContactYearHint(dates, *differs);
  };
  return hints;
}

// The check of the list, its report handed on in pieces: with `hints`, those
// of the contacts too.
CheckTotals CheckListInPieces(const RunSetup& setup, ListFile& file, const LineHints* hints, CheckRun& run,
                              const std::function<void(std::string_view)>& writeReport) {
  file = OpenListInput(setup.listFilePath, setup.lockWait);
  constexpr std::size_t kReportPiece = std::size_t{64} * 1024;
  const auto named = [&](const ListProblem& problem) {
    run.report += ListProblemLine(problem, setup.listFilePath);
    if (writeReport && run.report.size() >= kReportPiece) {
      writeReport(run.report);
      run.report.clear();
    }
  };
  const CheckTotals totals = hints ? CheckListFileWithHints(file, setup.today.year, *hints, named)
                                   : CheckListFileInTurn(file, setup.today.year, named);
  CloseListFile(file);
  run.report += ListCheckSummary(totals, setup.listFilePath);
  return totals;
}

// The check of the list and of the contacts.
CheckRun CheckListAndContacts(const RunSetup& setup, ListFile& file,
                              const std::function<void(std::string_view)>& writeReport) {
  CheckRun run;
  const auto flush = [&] {
    if (writeReport) {
      writeReport(run.report);
      run.report.clear();
    }
  };
  if (setup.contactPaths.empty()) {
    const CheckTotals totals = CheckListInPieces(setup, file, nullptr, run, writeReport);
    flush();
    run.exitStatus = totals.faults == 0 ? kExitSuccess : kExitFailure;
    return run;
  }
  ContactDates dates;
  std::vector<ContactPath> paths;
  for (const std::string& path : setup.contactPaths) {
    paths.push_back(ReadContactPath(path, dates, setup.today.year, true));
  }
  SortContactDates(dates);
  std::size_t faults = 0;
  const std::string contactsReport = ContactCheckReport(paths, faults);
  if (setup.listMissing) {
    run.message = "tagesblick: " + MissingListNotice(setup.listFilePath, true) + "\n";
  } else {
    const LineHints hints = ContactYearHints(dates);
    faults += CheckListInPieces(setup, file, &hints, run, writeReport).faults;
  }
  run.report += contactsReport;
  flush();
  run.exitStatus = faults == 0 ? kExitSuccess : kExitFailure;
  return run;
}

}  // namespace

int RunListing(const RunSetup& setup, TextConsole& console) {
  return RunReportingFailures(setup, console, [&](ListingState& state) {
    const WalkNotices notices = ListWindow(setup, console, state);
    if (notices.lines.empty()) return kExitSuccess;
    // After the last day's line, so that the clearing of the screen does not
    // take them, and in the terminal's own colours.
    ConsoleFinish(console);
    if (setup.notice) {
      for (const std::string& notice : notices.lines) setup.notice(notice);
    }
    return notices.sourceFailed ? kExitSourceFailed : kExitSuccess;
  });
}

CheckRun RunCheck(const RunSetup& setup, const std::function<void(std::string_view)>& writeReport) {
  CheckRun run;
  ListFile file;
  try {
    return CheckListAndContacts(setup, file, writeReport);
  } catch (const Failure& failure) {
    run.message = KeeperFailureLine(InputName(setup.listFilePath), failure) + "\n";
    if (ListNotFound(failure)) {
      for (const std::string& line : setup.missingListHint) run.message += "tagesblick: " + line + "\n";
    }
  } catch (const std::bad_alloc&) {
    run.message = KeeperFailureLine(InputName(setup.listFilePath),
                                    Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory}) +
                  "\n";
  }
  CloseListFile(file);
  run.exitStatus = kExitFailure;
  return run;
}

}  // namespace tagesblick
