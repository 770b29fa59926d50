#include "ical/list_export.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/line_fate.h"
#include "entries/list_check.h"
#include "entries/not_shown.h"
#include "ical/calendar_writer.h"
#include "text/coloured_text.h"
#include "text/failure.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

constexpr std::size_t kNamedLines = 10;

// The output is handed on in large pieces, and only as far as no later line
// can take an event back (see TakeBackLostEvents). So much of the events
// that could still be lost is held back; beyond it the oldest go out: a
// day of that many entries followed by an unreadable date keeps them.
constexpr std::size_t kHandOnBytes = std::size_t{256} * 1024;
constexpr std::size_t kHeldBytes = std::size_t{32} * 1024;

// An event that a failure further down could still take back: the listing
// of a kind of year ends with a failure report on the day a line's date
// cannot be read, and the entries of that day are lost with it.
struct HeldEvent {
  std::size_t offset = 0;  // where its BEGIN:VEVENT stands in the output
  Int16 commonDay = 0;
  Int16 leapDay = 0;
  std::size_t line = 0;
};

// The day that the listing of each kind of year has reached (the reach of
// LineFates' readers).
struct Reached {
  Int16 common = 0;
  Int16 leap = 0;
};

// A line left out of the calendar, and why.
struct LeftOutLine {
  std::size_t line = 0;
  std::string reason;  // in --pruefen's words
};

// A line of blanks or nothing holds no entry: the listing passes over it,
// and so does the summary.
bool IsEmptyLine(const ListLine& line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; };
  return std::all_of(line.columns.begin(), line.columns.end(), blank) &&
         std::all_of(line.wholeText.begin(), line.wholeText.end(), blank);
}

struct Export {
  OutputBytes& calendar;
  const std::function<void(std::string_view)>& writeOut;
  CalendarWriter writer;
  std::deque<HeldEvent> held;  // in output order
  std::size_t events = 0;
  std::size_t leftOut = 0;
  std::vector<LeftOutLine> named;  // the lowest kNamedLines left out, ascending
  // The dated lines the reader holds on to in each kind of year, for the
  // reasons.
  NamedLine commonHolder;
  NamedLine leapHolder;
  std::optional<NamedLine> endMark;  // the first line dated past every year's end
  std::size_t failedLine = 0;        // the line whose date ended the listing
  // A colour code that the renderer refuses ends the listing on the day its
  // line is shown: that line and the lines of the day after it are never
  // shown, the later days are (by a listing that starts after it).
  std::size_t colourLine = 0;
  Int16 colourCommonDay = 0;
  Int16 colourLeapDay = 0;
  Int16 year = 0;
  Int16 pieceBirthYear = 0;  // of the dated line above: its age follows a text in its piece
  // With contacts: what they are compared with, of each event of the list.
  std::vector<ListedEntry>* listed = nullptr;

  Export(OutputBytes& output, const ListExport& setup)
      : calendar(output),
        writeOut(setup.writeOut),
        writer(output, UtcDateTimeText(setup.stamp), setup.currentYear, setup.form),
        year(setup.currentYear) {}

  bool OnColourDay(const LineFate& fate) const {
    return (colourCommonDay != 0 && fate.commonDay == colourCommonDay) ||
           (colourLeapDay != 0 && fate.leapDay == colourLeapDay);
  }

  // Leaves out a line that the listing never shows because of a refused
  // colour code, its own or one above it on its day; false for any other.
  bool LeftOutForColour(const ListLine& line, std::size_t number, const LineFate& fate, const DateFields& fields) {
    if (fate.commonDay == 0 && fate.leapDay == 0) return false;
    if (!IsUndated(line)) pieceBirthYear = fields.birthYear;
    std::optional<Failure> refused;
    if (!OnColourDay(fate)) {
      // Only a text with an ESC holds a colour code: the age and blank after
      // it never begin one.
      if (line.text.find('\x1b') == std::string::npos) return false;
      const std::string afterText = pieceBirthYear > 0 ? NumberText(Wrap16(year - pieceBirthYear)) + " " : " ";
      refused = RefusedColourCode(line.text + afterText);
      if (!refused) return false;
      colourLine = number;
      colourCommonDay = fate.commonDay;
      colourLeapDay = fate.leapDay;
    }
    writer.EndEvent();                 // a note's event stays as it was, shown up to the note
    if (IsUndated(line)) return true;  // notes are not named
    LeaveOut(number, [&] {
      if (refused) return ColourEndsListingReason(line.text, *refused, fate.commonDay, fate.leapDay);
      return "steht am Tag von Zeile " + std::to_string(colourLine) +
             " hinter ihr, an der die Anzeige abbricht; der Eintrag erscheint nie";
    });
    return true;
  }

  // Counts the line, and names it with the reason that `why` gives where it
  // is among the lowest lines left out so far.
  template <typename Why>
  void LeaveOut(std::size_t line, const Why& why) {
    ++leftOut;
    if (named.size() == kNamedLines && line > named.back().line) return;
    const auto at = std::upper_bound(named.begin(), named.end(), line,
                                     [](std::size_t number, const LeftOutLine& left) { return number < left.line; });
    named.insert(at, LeftOutLine{line, why()});
    if (named.size() > kNamedLines) named.pop_back();
  }

  // `number`: the line's, as an editor counts lines. `reachedBefore` and
  // `reached`: the day each kind of year's listing had reached before this
  // line and with it.
  void Take(const ListLine& line, std::size_t number, const LineFate& fate, const DateFields& fields,
            const Reached& reachedBefore, const Reached& reached) {
    if (fate.failure) TakeBackLostEvents(fate, number);
    if (LeftOutForColour(line, number, fate, fields)) return;
    if (IsUndated(line)) {
      writer.AddNote(line.wholeText);  // nothing without an open event
      return;
    }
    writer.EndEvent();
    if (fate.failure) {
      failedLine = number;
      return LeaveOut(number, [&] { return EndsListingReason(line.columns, fate); });
    }
    if (IsEmptyLine(line)) return;
    const CalendarEntry entry{fate.commonDay, fate.leapDay, fields.day, fields.month, fields.birthYear, line.wholeText};
    HeldEvent event{calendar.Size(), fate.commonDay, fate.leapDay, number};
    if (writer.BeginEvent(entry)) {
      ++events;
      Hold(event);
      if (listed) listed->push_back(ListedEntryOf(number, fate.commonDay, fate.leapDay, line.wholeText));
    } else if (!endMark && DatedPastEveryYear(fields)) {
      endMark = NamedLine{number, WrittenDate(line.columns)};  // harmless while no entry follows
    } else if (failedLine != 0) {
      LeaveOut(number, [&] {
        return "steht hinter Zeile " + std::to_string(failedLine) +
               ", an der die Anzeige abbricht; der Eintrag erscheint nie";
      });
    } else if (endMark) {
      LeaveOut(number, [&] { return BehindEndMarkReason(*endMark); });
    } else {
      LeaveOut(number, [&] { return NotShownReason(line, fate, fields); });
    }
    if (reached.common != reachedBefore.common) commonHolder = {number, WrittenDate(line.columns)};
    if (reached.leap != reachedBefore.leap) leapHolder = {number, WrittenDate(line.columns)};
  }

  // A line shown in neither kind of year or in one only: the only two
  // days of one date make a rule.
  std::string NotShownReason(const ListLine& line, const LineFate& fate, const DateFields& fields) const {
    const Int16 commonDate = DayOfYear(kCommonYear, fields.month, fields.day);
    const Int16 leapDate = DayOfYear(kLeapYear, fields.month, fields.day);
    if (fate.commonDay == 0 && fate.leapDay == 0) {
      return NeverShownReason(line.columns, commonDate, leapDate, commonHolder, leapHolder);
    }
    if (fate.leapDay == 0) return NeverInLeapYearsReason(line.columns, leapDate, leapHolder);
    return NeverInCommonYearsReason(line.columns, commonDate, commonHolder);
  }

  static bool DatedPastEveryYear(const DateFields& fields) {
    return DayOfYear(kCommonYear, fields.month, fields.day) > YearLength(kCommonYear) &&
           DayOfYear(kLeapYear, fields.month, fields.day) > YearLength(kLeapYear);
  }

  // Events reach the output in the order of their days in both kinds of
  // year; only those that share the latest day of either kind can still be
  // lost.
  void Hold(const HeldEvent& event) {
    while (!held.empty() && held.front().commonDay < event.commonDay && held.front().leapDay < event.leapDay) {
      held.pop_front();
    }
    held.push_back(event);
    HandOn();
  }

  void HandOn() {
    if (!writeOut) return;
    const std::size_t size = calendar.Size();
    while (!held.empty() && size - held.front().offset > kHeldBytes) held.pop_front();
    const std::size_t free = held.empty() ? size : held.front().offset;
    if (free < kHandOnBytes) return;
    writeOut(std::string_view(calendar.Data(), free));
    calendar.DropFirst(free);
    for (HeldEvent& event : held) event.offset -= free;
  }

  // The failing line ends the listing of a kind of year on its fail day:
  // the events shown on that day in that kind are lost, and are taken out.
  void TakeBackLostEvents(const LineFate& fate, std::size_t failingLine) {
    writer.EndEvent();
    OutputBytes& output = calendar;
    std::size_t to = held.empty() ? output.Size() : held.front().offset;
    std::deque<HeldEvent> kept;
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::size_t end = i + 1 < held.size() ? held[i + 1].offset : output.Size();
      const HeldEvent& event = held[i];
      const bool lost = (fate.commonFailDay != 0 && event.commonDay == fate.commonFailDay) ||
                        (fate.leapFailDay != 0 && event.leapDay == fate.leapFailDay);
      if (lost) {
        --events;
        if (listed) std::erase_if(*listed, [&event](const ListedEntry& entry) { return entry.line == event.line; });
        LeaveOut(event.line, [&] {
          return "die Anzeige bricht an seinem Tag in Zeile " + std::to_string(failingLine) +
                 " ab; der Eintrag erscheint nie";
        });
        continue;
      }
      std::memmove(output.Data() + to, output.Data() + event.offset, end - event.offset);
      kept.push_back({to, event.commonDay, event.leapDay, event.line});
      to += end - event.offset;
    }
    output.KeepFirst(to);
    held = std::move(kept);
  }
};

// A line for each line left out that is named, as --pruefen names it, then
// the counts.
std::string Summary(const Export& done, const std::string& name) {
  std::string summary;
  for (const LeftOutLine& left : done.named)
    summary += name + ":" + std::to_string(left.line) + ": " + left.reason + "\n";
  summary += name + ": " + Counted(done.events, "Eintrag", "Eintr\u00e4ge") + " als Kalender";
  if (done.leftOut > 0) {
    summary += ", " + Counted(done.leftOut, "Zeile", "Zeilen") + " ausgelassen (";
    for (std::size_t i = 0; i < done.named.size(); ++i) {
      if (i > 0) summary += ", ";
      summary += "Zeile " + std::to_string(done.named[i].line);
    }
    if (done.leftOut > done.named.size()) summary += " und " + std::to_string(done.leftOut - kNamedLines) + " weitere";
    summary += ")";
  }
  return summary;
}

}  // namespace

std::string ExportList(const ListExport& setup, ListFile& file, OutputBytes& calendar) {
  file.keepWholeText = true;
  Export done(calendar, setup);
  std::vector<ListedEntry> listed;
  if (setup.contacts) done.listed = &listed;
  done.writer.Begin();
  LineFates fates;
  ListLine line;
  DateFields fields;
  // Lines are named as --pruefen names them.
  file.keepLineBytes = true;
  EditorLines editor;
  while (ReadListLine(file, line)) {
    const std::size_t number = TakeEditorLine(editor, LastLineBytes(file));
    const Reached before{fates.common.reach, fates.leap.reach};
    const LineFate fate = fates.Next(line, fields);
    done.Take(line, number, fate, fields, before, {fates.common.reach, fates.leap.reach});
  }
  std::string summary = Summary(done, setup.listName);
  if (setup.contacts) {
    done.writer.EndEvent();
    const ContactEvents added = WriteContactEvents(done.writer, *setup.contacts, listed);
    summary += "; " + Counted(added.events, "Termin", "Termine") + " aus Kontakten";
    if (added.inList > 0) summary += " (" + std::to_string(added.inList) + " schon in der Liste)";
  }
  done.writer.End();
  if (setup.writeOut) {
    setup.writeOut(calendar.View());
    calendar.Clear();
  }
  return summary;
}

}  // namespace tagesblick
