#include "driver/listing.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "calendar/calendar_week.h"
#include "calendar/day_of_year.h"
#include "console/print_coloured.h"
#include "console/weekday_label.h"
#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "driver/list_place.h"
#include "entries/entries_for_day.h"
#include "entries/list_check.h"
#include "entries/listing_state.h"
#include "text/number_from_text.h"
#include "text/number_text.h"
#include "text/rounding.h"
#include "text/short_text.h"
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

// The whole line of the listed day. Its head, up to the entries' colour, is
// written in place. The entries come last, so the list file is read for a
// day only once the rest of its line is known.
void AppendDayLine(ListingState& state, const CalendarYear& calendar, ColouredText& line) {
  const Int16 weekday = calendar.WeekdayOf(state.day);
  const MonthAndDay date = calendar.MonthAndDayOf(state.day);
  {
    TailWriter head(line, kHeadRoom);
    head.PutWhole(WeekdayLabelOf(weekday, state.counter));
    PutDateText(head, date.dayOfMonth, date.month, state.year);
    if (weekday == kMonday) PutCalendarWeekText(head, calendar, state.day);
    head.Put(kEntriesColour);
  }
  AppendEntryPieces(state, line);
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

void ListWindow(const RunSetup& setup, TextConsole& console, ListingState& state) {
  state.span = SpanFromText(setup.numberText);
  ConsoleClear(console);
  state.channel = OpenListInput(setup.listFilePath);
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
    AppendDayLine(state, calendar, line);
    PrintColoured(console, line);
    if (StepToNextDay(state) && !toldStreamTooLong && StreamKeptTooLong(state.channel)) {
      toldStreamTooLong = true;
      if (setup.notice) setup.notice(kStreamTooLongNotice);
    }
  } while (WithinWindow(state));
  CloseListFile(state.channel);
}

int ReportFailure(const RunSetup& setup, TextConsole& console, ListingState& state, const Failure& failure) {
  WriteFailureReport(console, failure);
  CloseListFile(state.channel);
  // Written after the report, so that it stands on the screen below it
  // while the key is awaited.
  if (failure.place == FailurePlace::kOpenListFile && failure.number == ErrorNumber::kFileNotFound && setup.notice &&
      !setup.missingListHint.empty()) {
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

}  // namespace

int RunListing(const RunSetup& setup, TextConsole& console) {
  return RunReportingFailures(setup, console, [&](ListingState& state) {
    ListWindow(setup, console, state);
    return kExitSuccess;
  });
}

CheckRun RunCheck(const RunSetup& setup) {
  CheckRun run;
  ListFile file;
  try {
    file = OpenListInput(setup.listFilePath);
    const ListCheck check = CheckListFile(file, setup.today.year);
    CloseListFile(file);
    run.report = ListCheckReport(check, setup.listFilePath);
    run.exitStatus = check.faults == 0 ? kExitSuccess : kExitFailure;
    return run;
  } catch (const Failure& failure) {
    run.message = KeeperFailureLine(ListName(setup.listFilePath), failure) + "\n";
    if (failure.place == FailurePlace::kOpenListFile && failure.number == ErrorNumber::kFileNotFound) {
      for (const std::string& line : setup.missingListHint) run.message += "tagesblick: " + line + "\n";
    }
  } catch (const std::bad_alloc&) {
    run.message = KeeperFailureLine(ListName(setup.listFilePath),
                                    Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory}) +
                  "\n";
  }
  CloseListFile(file);
  run.exitStatus = kExitFailure;
  return run;
}

}  // namespace tagesblick
