#include "entries/list_check.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "calendar/day_of_year.h"
#include "console/code_page_437.h"
#include "console/print_coloured.h"
#include "entries/date_fields.h"
#include "entries/line_fate.h"
#include "entries/list_encoding.h"
#include "entries/not_shown.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr char kEscape = '\x1b';
// Two years of each kind: only DayOfYear's leap day sets them apart.
constexpr Int16 kCommonYear = 2023;
constexpr Int16 kLeapYear = 2024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view bytes) { return "\u201e" + ShownAsUtf8(bytes) + "\u201c"; }

bool IsRealDate(Int16 year, Int16 month, Int16 day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const MonthAndDay date = MonthAndDayFromDayOfYear(year, DayOfYear(year, month, day));
  return date.month == month && date.dayOfMonth == day;
}

// "07.01.1962" for a line that begins "7.1.1962 " or " 7.01.1962 ": a date
// whose day or month has one digit, a blank before it or none, and a year of
// four digits or none; nothing for a date written with two digits.
std::optional<std::string> TwoDigitDate(std::string_view bytes) {
  std::size_t at = 0;
  bool oneDigit = false;
  std::string date;
  for (int field = 0; field < 2; ++field) {
    if (at < bytes.size() && bytes[at] == ' ') ++at;
    std::size_t digits = 0;
    while (at + digits < bytes.size() && digits < 3 && IsDigit(bytes[at + digits])) ++digits;
    if (digits == 0 || digits > 2 || at + digits >= bytes.size() || bytes[at + digits] != '.') return std::nullopt;
    oneDigit = oneDigit || digits == 1 || bytes.substr(0, at + digits).find(' ') != std::string_view::npos;
    date += (digits == 1 ? "0" : "") + std::string(bytes.substr(at, digits)) + ".";
    at += digits + 1;
  }
  std::size_t year = 0;
  while (at + year < bytes.size() && year < 5 && IsDigit(bytes[at + year])) ++year;
  if ((year != 0 && year != 4) || (at + year < bytes.size() && bytes[at + year] != ' ')) return std::nullopt;
  if (!oneDigit) return std::nullopt;
  return date + std::string(bytes.substr(at, year));
}

// The first byte above 127 in `bytes` that is no part of a valid UTF-8
// sequence, if any.
std::optional<unsigned char> StrayByte(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::size_t length = Utf8SequenceLength(bytes, at); length > 0) {
      at += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    if (byte > 127) return byte;
  }
  return std::nullopt;
}

// The text as Windows-1252 reads it, where the umlauts are concerned.
std::string AsWindows1252(std::string_view text) {
  std::string meant;
  for (const char c : text) {
    if (IsWindowsUmlaut(c)) {
      const auto code = static_cast<unsigned char>(c);  // Latin-1 here: two bytes of UTF-8
      meant += static_cast<char>(0xC0 | (code >> 6));
      meant += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      meant += ShownAsUtf8(std::string_view(&c, 1));
    }
  }
  return meant;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }

// A line of blanks or nothing: it holds no entry, and the listing passes
// over it.
bool IsEmpty(std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), IsBlankByte); }

// Where a line of the file stands and what its bytes hold beside what the
// reader keeps.
struct LinePlace {
  std::size_t editorLine = 0;  // where it begins
  std::size_t joined = 0;      // lines that end in a lone LF and run on into it
  bool endsInLoneLf = false;   // the file's last byte, kept in the line
  std::string_view bytes;      // without its line end
};

// The dated line that the reader holds on to in a kind of year (every line
// dated earlier after it is passed over) is a NamedLine.

struct EndMark {
  std::size_t editorLine = 0;
  std::size_t readerLine = 0;
  std::string date;
  std::size_t linesAfter = 0;  // dated lines behind it, every one lost
};

struct Checker {
  Int16 year = 0;
  LineFates fates;
  bool seenDated = false;  // undated lines above the first dated one are comments
  NamedLine commonHolder;
  NamedLine leapHolder;
  std::optional<EndMark> endMark;
  EncodingJudgement encoding;  // of the whole file
  std::vector<ListProblem> problems;

  const ListLine* line = nullptr;
  LinePlace place;
  // The days on which the listings show the line, 0 where never.
  Int16 shownCommon = 0;
  Int16 shownLeap = 0;
  std::string afterText = " ";  // what follows the text of the dated line last named in its piece

  void Name(Verdict verdict, const std::string& what, bool isNote = false) {
    problems.push_back(ListProblem{place.editorLine, line->number, verdict, what, isNote});
  }

  // Named before the line's other findings: it ends the listing.
  void NameFirst(Verdict verdict, const std::string& what) {
    const auto first = std::find_if(problems.begin(), problems.end(), [this](const ListProblem& p) {
      return p.line == place.editorLine && p.readerLine == line->number;
    });
    problems.insert(first, ListProblem{place.editorLine, line->number, verdict, what, false});
  }

  void NameRunTogether() {
    if (place.endsInLoneLf) {
      Name(Verdict::kRunTogether,
           "die Zeile endet mit LF allein, die Datei sonst mit CR LF; das LF erscheint als Zeichen im Text; "
           "beheben mit tagesblick --sortieren");
    }
    if (place.joined == 0) return;
    Name(Verdict::kRunTogether, "Zeilen " + std::to_string(place.editorLine) + " bis " +
                                    std::to_string(place.editorLine + place.joined) +
                                    " laufen zu einem Eintrag zusammen: die Datei beginnt mit CR LF, diese Zeilen "
                                    "enden mit LF allein; beheben mit tagesblick --sortieren");
  }

  // `after`: what the listing puts behind the text in its piece, the age
  // and a blank, which a colour sequence left open reads on into.
  void NameText(std::string_view after = " ") {
    if (line->textCut) {
      Name(Verdict::kTextCut, "Text l\u00e4nger als 40 Zeichen; gezeigt wird " + Quoted(line->text), true);
    }
    if (line->text.find(kEscape) != std::string::npos) {
      const std::optional<Failure> refused = RefusedColourCode(line->text + std::string(after));
      if (refused && (shownCommon != 0 || shownLeap != 0)) {
        NameFirst(Verdict::kEndsListing, ColourEndsListingReason(line->text, *refused, shownCommon, shownLeap));
      } else {
        Name(Verdict::kEscape, "Escape-Zeichen im Text; die Anzeige liest es als Farbfolge");
      }
    }
    if (encoding.Verdict() == EncodingVerdict::kWindows1252 && LooksLikeWindows1252(line->text)) {
      Name(Verdict::kWindows1252,
           Quoted(line->text) + " ist wohl Windows-1252 (gemeint " + Quoted(AsWindows1252(line->text)) +
               "); umwandeln mit iconv -f cp1252 -t utf-8",
           true);
    }
  }

  // The text begins after the first blank: a tab in its place, or a blank
  // inside the date, moves its start. A day or month of one digit moves the
  // fields, as in 7.1.1962.
  void NameTextStart() {
    const std::string_view bytes = place.bytes;
    const std::size_t blank = bytes.find(' ');
    const std::optional<std::string> twoDigits = TwoDigitDate(bytes);
    if (bytes.find('\t') < blank) {
      Name(Verdict::kTabAfterDate,
           "Tabulator statt Leerzeichen nach dem Datum; der Text beginnt erst nach dem ersten Leerzeichen, gezeigt "
           "wird " +
               Quoted(line->text));
    } else if (blank < 6) {
      Name(Verdict::kBlankInDate, "Leerzeichen in den Datumsspalten; der Text beginnt schon dort, gezeigt wird " +
                                      Quoted(line->text) + (twoDigits ? "; gemeint ist wohl " + *twoDigits : ""));
      return;
    }
    if (twoDigits) Name(Verdict::kOneDigitDate, "Tag und Monat zweistellig schreiben: " + *twoDigits, true);
  }

  void NameAge(const DateFields& fields) {
    if (fields.birthYear <= 0) return;
    const std::string_view columns = line->columns;
    const std::string_view yearColumns = columns.size() > 6 ? columns.substr(6, 4) : std::string_view();
    const bool fourDigits = yearColumns.size() == 4 && std::all_of(yearColumns.begin(), yearColumns.end(), IsDigit);
    const std::string age = NumberTextWithoutBlank(Wrap16(year - fields.birthYear));
    const std::string read = NumberTextWithoutBlank(fields.birthYear);
    if (!fourDigits) {
      Name(Verdict::kAge, "Jahresfeld " + Quoted(yearColumns) +
                              " ist keine vierstellige Jahreszahl; die Anzeige liest das Jahr " + read +
                              ", das Alter w\u00e4re " + age);
    } else if (fields.birthYear < 1000) {
      Name(Verdict::kAge, "Jahr " + read + " liegt vor 1000; das Alter w\u00e4re " + age);
    } else if (fields.birthYear > year) {
      Name(Verdict::kAge,
           "Geburtsjahr " + read + " liegt nach " + NumberTextWithoutBlank(year) + "; es wird kein Alter gezeigt");
    }
  }

  // Where the date is not a real one, the day on which the line is shown
  // (`moved`: would be shown, once it stands in order).
  void NameDate(const DateFields& fields, Int16 commonDay, Int16 leapDay, bool moved) {
    const bool realCommon = IsRealDate(kCommonYear, fields.month, fields.day);
    const bool realLeap = IsRealDate(kLeapYear, fields.month, fields.day);
    if (realCommon && realLeap) return;
    const std::string shown = moved ? "nach dem Umstellen erschiene der Eintrag" : "der Eintrag erscheint";
    if (realLeap) {  // 29.02.
      if (commonDay == 0) return;
      Name(Verdict::kLeapDayInCommonYear,
           WrittenDate(line->columns) + " gibt es nur in Schaltjahren; in anderen Jahren " +
               (moved ? std::string("erschiene der Eintrag") : std::string("erscheint er")) + " am " +
               ShownDate(kCommonYear, commonDay),
           true);
      return;
    }
    std::string when;
    if (commonDay != 0) when = "am " + ShownDate(kCommonYear, commonDay);
    if (leapDay != 0 && (commonDay == 0 || ShownDate(kLeapYear, leapDay) != ShownDate(kCommonYear, commonDay))) {
      when += commonDay == 0 ? "am " + ShownDate(kLeapYear, leapDay)
                             : ", in Schaltjahren am " + ShownDate(kLeapYear, leapDay);
    }
    if (when.empty()) return;
    Name(Verdict::kOtherDay, WrittenDate(line->columns) + " gibt es nicht; " + shown + " " + when);
  }

  static Int16 WithinYear(Int16 dayOfYear, Int16 length) {
    return dayOfYear >= 1 && dayOfYear <= length ? dayOfYear : Int16{0};
  }

  void TakeDated() {
    const LineFates before = fates;
    const LineFate fate = fates.Next(*line);
    seenDated = true;
    shownCommon = fate.commonDay;
    shownLeap = fate.leapDay;
    if (endMark) {
      ++endMark->linesAfter;
      Name(Verdict::kNeverShown, BehindEndMarkReason({endMark->editorLine, endMark->date}));
      NameRunTogether();
      if (!fate.failure) NameShown(ReadDateFields(*line), 0, 0, true);
      return;
    }
    if (fate.failure) {
      // Judged as if the line were mended, so that one fault does not hide
      // the lines below it.
      fates = before;
      Name(Verdict::kEndsListing, EndsListingReason(line->columns, fate));
      NameRunTogether();
      return;
    }
    if (fates.common.beyondYear && !before.common.beyondYear) {
      // The end mark: harmless as long as no entry follows it.
      endMark = EndMark{place.editorLine, line->number, WrittenDate(line->columns), 0};
      NameRunTogether();
      return;
    }
    const DateFields fields = ReadDateFields(*line);
    const Int16 commonDate = DayOfYear(kCommonYear, fields.month, fields.day);
    const Int16 leapDate = DayOfYear(kLeapYear, fields.month, fields.day);
    bool moved = false;
    Int16 commonDay = fate.commonDay;
    Int16 leapDay = fate.leapDay;
    if (fate.commonDay == 0 && fate.leapDay == 0) {
      const bool noDay = commonDate < 1 && leapDate < 1;
      Name(Verdict::kNeverShown, NeverShownReason(line->columns, commonDate, leapDate, commonHolder, leapHolder));
      NameRunTogether();
      if (noDay) {
        NameShown(fields, 0, 0, true);
        UpdateHolders(before);
        return;
      }
      moved = true;
      commonDay = WithinYear(commonDate, YearLength(kCommonYear));
      leapDay = WithinYear(leapDate, YearLength(kLeapYear));
    } else if (fate.leapDay == 0) {
      Name(Verdict::kNeverInLeapYears, NeverInLeapYearsReason(line->columns, leapDate, leapHolder));
      NameRunTogether();
    } else if (fate.commonDay == 0) {
      Name(Verdict::kNeverInCommonYears, NeverInCommonYearsReason(line->columns, commonDate, commonHolder));
      NameRunTogether();
    } else {
      NameRunTogether();
    }
    NameShown(fields, commonDay, leapDay, moved);
    UpdateHolders(before);
  }

  // Every verdict on a line but whether it is shown at all.
  void NameShown(const DateFields& fields, Int16 commonDay, Int16 leapDay, bool moved) {
    NameDate(fields, commonDay, leapDay, moved);
    NameAge(fields);
    NameTextStart();
    afterText = fields.birthYear > 0 ? NumberText(Wrap16(year - fields.birthYear)) + " " : " ";
    NameText(afterText);
  }

  void UpdateHolders(const LineFates& before) {
    if (fates.common.reach != before.common.reach) commonHolder = {place.editorLine, WrittenDate(line->columns)};
    if (fates.leap.reach != before.leap.reach) leapHolder = {place.editorLine, WrittenDate(line->columns)};
  }

  // A line of the fewer kind in a list of UTF-8 and code page 437 lines:
  // the listing shows both, an import writes the other.
  void NameEncoding() {
    if (encoding.Verdict() != EncodingVerdict::kMixed || LineKindOf(place.bytes) != encoding.Minority()) return;
    if (encoding.Written() == ListEncoding::kUtf8) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", StrayByte(place.bytes).value_or(0));
      Name(Verdict::kOtherEncoding,
           std::string("die Zeile steht in Codepage 437 (Byte ") + hex +
               "), die Liste sonst in UTF-8; tagesblick --vcard schreibt neue Eintr\u00e4ge in UTF-8",
           true);
    } else {
      Name(Verdict::kOtherEncoding,
           "die Zeile steht in UTF-8, die Liste sonst in Codepage 437; tagesblick --vcard schreibt neue Eintr\u00e4ge "
           "in Codepage 437",
           true);
    }
  }

  void Take(const ListLine& read, const LinePlace& where) {
    line = &read;
    place = where;
    TakeLine();
    NameEncoding();
  }

  void TakeLine() {
    const ListLine& read = *line;
    if (IsUndated(read)) {
      const LineFate fate = fates.Next(read);
      if (!seenDated) return;
      NameRunTogether();
      // Shown as one more piece of the entry above, with its age.
      shownCommon = fate.commonDay;
      shownLeap = fate.leapDay;
      if (fate.commonDay != 0 || fate.leapDay != 0) NameText(afterText);
      return;
    }
    if (place.joined == 0 && IsEmpty(place.bytes)) {
      static_cast<void>(fates.Next(read));
      return;
    }
    TakeDated();
  }
};

// The editor's line number of each byte, counted on as the bytes are passed.
struct LineCounter {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t line = 1;

  std::size_t LineAt(std::size_t offset) {
    line += static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    at = offset;
    return line;
  }
};

// The bytes of a line read from `from` to `to`, its line end dropped, and
// the lone LFs inside it that a DOS file keeps in the line.
LinePlace PlaceOf(std::string_view bytes, std::size_t from, std::size_t to, std::size_t editorLine, LineEnds ends) {
  std::string_view line = bytes.substr(from, to - from);
  std::size_t lineEnd = 0;
  if (line.ends_with("\r\n")) {
    lineEnd = 2;
  } else if (line.ends_with('\r') || (line.ends_with('\n') && ends == LineEnds::kUnix)) {
    lineEnd = 1;
  }
  line.remove_suffix(lineEnd);
  std::size_t joined = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n'));
  // A lone LF as the very last byte runs on into nothing.
  const bool endsInLoneLf = joined > 0 && line.ends_with('\n') && from + line.size() == bytes.size();
  if (endsInLoneLf) --joined;
  return {editorLine, joined, endsInLoneLf, line};
}

// The reader skips a byte order mark before the first line.
std::size_t LineStart(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

// A byte 26 ends the file for the reader; as the very last byte it is the
// old end-of-file mark, and blank lines after it lose nothing either.
std::optional<ListProblem> EndOfFileMark(std::string_view bytes, std::size_t lastReaderLine) {
  const std::size_t mark = bytes.find('\x1a');
  if (mark == std::string_view::npos) return std::nullopt;
  std::size_t lost = 0;
  std::string_view rest = bytes.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view piece = rest.substr(0, end);
    if (!std::all_of(piece.begin(), piece.end(), [](char c) { return IsBlankByte(c) || c == '\x1a'; })) ++lost;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (lost == 0) return std::nullopt;
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark), '\n'));
  return ListProblem{
      line, lastReaderLine, Verdict::kByte26,
      "Byte 26 (Strg+Z) beendet hier die Liste; " + Counted(lost, "Zeile", "Zeilen") + " danach liest die Anzeige nie",
      false};
}

}  // namespace

ListCheck CheckListFile(ListFile& file, Int16 year) {
  ListFile reader = ListFileFromBytes(TakeUnreadBytes(file));
  const std::string_view bytes(reader.buffer.data(), reader.filled);
  Checker checker;
  checker.year = year;
  checker.encoding = ListEncodingOf(bytes);
  LineCounter counter{bytes};
  ListLine line;
  std::size_t from = 0;
  std::size_t lastReaderLine = 0;
  while (ReadListLine(reader, line)) {
    const std::size_t editorLine = counter.LineAt(from);
    checker.Take(line,
                 PlaceOf(bytes, line.number == 1 ? LineStart(bytes) : from, reader.at, editorLine, reader.lineEnds));
    from = reader.at;
    lastReaderLine = line.number;
  }
  ListCheck check;
  check.problems = std::move(checker.problems);
  if (checker.endMark && checker.endMark->linesAfter > 0) {
    const EndMark& mark = *checker.endMark;
    const auto at = std::find_if(check.problems.begin(), check.problems.end(),
                                 [&](const ListProblem& p) { return p.line > mark.editorLine; });
    check.problems.insert(at, ListProblem{mark.editorLine, mark.readerLine, Verdict::kNeverShown,
                                          mark.date + " liegt hinter dem Jahresende und beendet die Liste; " +
                                              Counted(mark.linesAfter, "Eintrag", "Eintr\u00e4ge") + " danach " +
                                              (mark.linesAfter == 1 ? "erscheint" : "erscheinen") + " nie",
                                          false});
  }
  if (const auto mark = EndOfFileMark(bytes, lastReaderLine)) check.problems.push_back(*mark);
  check.lines = EditorLineCount(bytes);
  check.faults = static_cast<std::size_t>(
      std::count_if(check.problems.begin(), check.problems.end(), [](const ListProblem& p) { return !p.isNote; }));
  return check;
}

std::size_t EditorLineCount(std::string_view bytes) {
  const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  return ends + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

std::string ListCheckReport(const ListCheck& check, const std::string& path) {
  std::string report;
  for (const ListProblem& problem : check.problems) {
    report += path + ":" + std::to_string(problem.line) + ": " + (problem.isNote ? "Hinweis: " : "Problem: ") +
              problem.message + "\n";
  }
  const std::size_t notes = check.problems.size() - check.faults;
  report += path + ": " + Counted(check.lines, "Zeile", "Zeilen") + ", ";
  report += check.faults == 0 ? std::string("keine Probleme") : Counted(check.faults, "Problem", "Probleme");
  if (notes > 0) report += ", " + Counted(notes, "Hinweis", "Hinweise");
  return report + "\n";
}

}  // namespace tagesblick
