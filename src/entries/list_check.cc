#include "entries/list_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/file_tally.h"
#include "entries/line_fate.h"
#include "entries/list_encoding.h"
#include "entries/list_pass.h"
#include "entries/not_shown.h"
#include "text/ascii.h"
#include "text/byte_words.h"
#include "text/code_page_437.h"
#include "text/coloured_text.h"
#include "text/number_text.h"
#include "text/utf8.h"
#include "text/vector_bytes.h"
#include "text/windows_1252.h"

namespace tagesblick {
namespace {

constexpr char kEscape = '\x1b';

bool IsRealDate(Int16 year, Int16 month, Int16 day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const MonthAndDay date = MonthAndDayFromDayOfYear(year, DayOfYear(year, month, day));
  return date.month == month && date.dayOfMonth == day;
}

// "07.01.1962" for a line that begins "7.1.1962 " or " 7.01.1962 ": a date
// whose day or month has one digit, a blank before it or none, and a year of
// four digits or none; nothing for a date written with two digits.
std::optional<std::string> TwoDigitDate(std::string_view bytes) {
  // Most lines: "DD.MM." as it should be, at once.
  if (bytes.size() >= 6 && IsAsciiDigit(bytes[0]) && IsAsciiDigit(bytes[1]) && bytes[2] == '.' &&
      IsAsciiDigit(bytes[3]) && IsAsciiDigit(bytes[4]) && bytes[5] == '.') {
    return std::nullopt;
  }
  std::size_t at = 0;
  bool oneDigit = false;
  std::string date;
  for (int field = 0; field < 2; ++field) {
    if (at < bytes.size() && bytes[at] == ' ') ++at;
    std::size_t digits = 0;
    while (at + digits < bytes.size() && digits < 3 && IsAsciiDigit(bytes[at + digits])) ++digits;
    if (digits == 0 || digits > 2 || at + digits >= bytes.size() || bytes[at + digits] != '.') return std::nullopt;
    oneDigit = oneDigit || digits == 1 || bytes.substr(0, at + digits).find(' ') != std::string_view::npos;
    date += (digits == 1 ? "0" : "") + std::string(bytes.substr(at, digits)) + ".";
    at += digits + 1;
  }
  std::size_t year = 0;
  while (at + year < bytes.size() && year < 5 && IsAsciiDigit(bytes[at + year])) ++year;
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
      AppendUtf8(meant, Windows1252Character(static_cast<unsigned char>(c)));
    } else {
      meant += ShownAsUtf8(std::string_view(&c, 1));
    }
  }
  return meant;
}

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

struct HolderLine {
  std::size_t line = 0;
  std::array<char, kDateColumns> columns{};
  std::size_t size = 0;
  bool held = false;

  void Take(std::size_t editorLine, std::string_view lineColumns) {
    line = editorLine;
    size = std::min(lineColumns.size(), columns.size());
    std::copy_n(lineColumns.begin(), size, columns.begin());
    held = true;
  }
  NamedLine Named() const {
    return held ? NamedLine{line, WrittenDate(std::string_view(columns.data(), size))} : NamedLine{};
  }
};

// Whether `bytes`, eight or more, hold an escape character, or with `high` a
// byte above 127, from `from` on, which leaves at most 48 bytes; the bytes
// before it may be looked at too.
[[gnu::always_inline]] inline bool HoldsEscapeOrHigh(std::string_view bytes, std::size_t from, bool high) {
#if defined(__SSE2__)
  if (bytes.size() >= 16) {
    const __m128i escape = _mm_set1_epi8(kEscape);
    const __m128i highBits = _mm_set1_epi8(static_cast<char>(high ? 0x80 : 0));
    __m128i found = _mm_setzero_si128();
    const auto take = [&](std::size_t at) {
      const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(loaded, escape), _mm_and_si128(loaded, highBits)));
    };
    // Three loads for every line, the earlier ones drawn back into it: no
    // branch that depends on its length.
    const std::size_t last = bytes.size() - 16;
    take(std::min(from, last));
    take(std::min(from + 16, last));
    take(last);
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  const std::uint64_t highBits = high ? kHighBits : 0;
  std::uint64_t marks = 0;
  const auto take = [&](std::size_t at) {
    const std::uint64_t word = LoadWord(bytes.data() + at);
    marks |= BytesEqualTo(word, static_cast<unsigned char>(kEscape)) | (word & highBits);
  };
  for (std::size_t at = 0; at + 8 < bytes.size(); at += 8) take(at);
  take(bytes.size() - 8);
  return marks != 0;
}

constexpr MonthStarts kCommonStarts(kCommonYear);

// The check's way over the lines that need no word: a dated line written as
// "05.03.1960 Text" or "05.03. Text", a real date of both kinds of year that
// both listings show on its day, an age that can be meant, a text of at
// most 40 bytes without an escape character, and, where the list's encoding
// makes lines worth a hint, no byte above 127. Everything else goes the full
// way. What the lines passed over change is kept here, handed back after.
struct PlainLines {
  Int16 year = 0;
  bool dos = false;        // the file's lines end in CR LF
  bool asciiOnly = false;  // a byte above 127 may be worth a hint
  LineFates::YearReader common;
  LineFates::YearReader leap;
  HolderLine commonHolder;
  HolderLine leapHolder;
  std::size_t editorLine = 0;  // of the line met next
  Int16 birthYear = 0;         // of the last line passed over
  bool passed = false;
  const std::bitset<LineHints::kDays>* hintDays = nullptr;  // lines of these days go the full way

  // Inlined into both loops of the pass, which call it for every line.
  [[gnu::always_inline]] bool operator()(std::string_view bytes) {
    constexpr std::size_t kShortest = kDateColumns + 1;
    if (bytes.size() < kShortest || bytes.size() > kShortest + kTextCharacters) return false;
    const char* const at = bytes.data();
    DateFields fields;
    if (!CommonDateFields(bytes, fields) || at[2] != '.' || at[5] != '.') return false;
    // The year field holds four digits or none.
    const std::size_t blank = IsAsciiDigit(at[6]) ? kDateColumns : 6;
    if (at[blank] != ' ' || bytes.size() - blank - 1 > kTextCharacters) return false;
    // A lone CR ends a line the editor carries on. The byte after the CR
    // stands in the buffer: the pass offers no line without one after it.
    if (dos && at[bytes.size() + 1] != '\n') return false;
    if (HoldsEscapeOrHigh(bytes, blank + 1, asciiOnly)) return false;
    const Int16 day = fields.day;
    const Int16 month = fields.month;
    if (month < 1 || month > 12 || day < 1) return false;
    const auto index = static_cast<std::size_t>(month);
    const Int16 monthLength = month == 12 ? Int16{31} : Wrap16(kCommonStarts.day[index + 1] - kCommonStarts.day[index]);
    if (day > monthLength) return false;  // 29.02. too: a hint
    if (hintDays && hintDays->test(index * 32 + static_cast<std::size_t>(day))) return false;
    const Int16 commonDay = Wrap16(kCommonStarts.day[index] + day);
    const Int16 leapDay = Wrap16(commonDay + (month > 2 ? 1 : 0));
    if (commonDay < common.reach || leapDay < leap.reach) return false;
    const Int16 born = fields.birthYear;
    if (born > 0 && (born < 1000 || born > year)) return false;
    if (commonDay != common.reach) commonHolder.Take(editorLine, bytes.substr(0, kDateColumns));
    if (leapDay != leap.reach) leapHolder.Take(editorLine, bytes.substr(0, kDateColumns));
    common.reach = commonDay;
    common.lastDatedDay = commonDay;
    leap.reach = leapDay;
    leap.lastDatedDay = leapDay;
    birthYear = born;
    ++editorLine;
    passed = true;
    return true;
  }
};

struct Checker {
  Int16 year = 0;
  LineFates fates;
  bool seenDated = false;  // undated lines above the first dated one are comments
  // The line that holds on in each kind of year, by its columns: its
  // written date is made only for a line it passes over.
  HolderLine commonHolder;
  HolderLine leapHolder;
  std::optional<EndMark> endMark;
  EncodingJudgement encoding;         // of the whole file
  std::vector<ListProblem> problems;  // of the line being taken, until it is done
  const std::function<void(const ListProblem&)>* named = nullptr;
  CheckTotals totals;
  // Behind the end mark the findings wait for the count of the entries it
  // loses: held back, then named by a second reading that knows it.
  bool holding = false;
  std::size_t held = 0;
  bool readOnce = false;  // a stream that cannot be read again: nothing is held back
  std::optional<EndMark> knownMark;
  bool markNamed = false;
  const LineHints* hints = nullptr;
  // The caller's hints of lines already taken, until a finding of a later
  // line is named: the end mark's count, named at a later line, comes
  // before the hint of its own line.
  std::vector<ListProblem> hinted;

  const ListLine* line = nullptr;
  LinePlace place;
  // The days on which the listings show the line, 0 where never.
  Int16 shownCommon = 0;
  Int16 shownLeap = 0;
  Int16 afterBirthYear = 0;  // of the dated line last named: its age follows the text in its piece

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

  // What the listing puts behind the text in its piece, the age and a
  // blank, which a colour sequence left open reads on into.
  std::string AfterText() const {
    return afterBirthYear > 0 ? NumberText(Wrap16(year - afterBirthYear)) + " " : std::string(" ");
  }

  void NameText() {
    if (line->textCut) {
      Name(Verdict::kTextCut, "Text l\u00e4nger als 40 Zeichen; gezeigt wird " + Quoted(line->text), true);
    }
    if (line->text.find(kEscape) != std::string::npos) {
      const std::optional<Failure> refused = RefusedColourCode(line->text + AfterText());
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
    const bool fourDigits =
        yearColumns.size() == 4 && std::all_of(yearColumns.begin(), yearColumns.end(), IsAsciiDigit);
    if (fourDigits && fields.birthYear >= 1000 && fields.birthYear <= year) return;  // most lines: no finding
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
    DateFields fields;
    const LineFate fate = fates.Next(*line, fields);
    seenDated = true;
    shownCommon = fate.commonDay;
    shownLeap = fate.leapDay;
    if (endMark) {
      ++endMark->linesAfter;
      Name(Verdict::kNeverShown, BehindEndMarkReason({endMark->editorLine, endMark->date}));
      NameRunTogether();
      if (!fate.failure) NameShown(fields, 0, 0, true);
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
    const Int16 commonDate = DayOfYear(kCommonYear, fields.month, fields.day);
    const Int16 leapDate = DayOfYear(kLeapYear, fields.month, fields.day);
    bool moved = false;
    Int16 commonDay = fate.commonDay;
    Int16 leapDay = fate.leapDay;
    if (fate.commonDay == 0 && fate.leapDay == 0) {
      const bool noDay = commonDate < 1 && leapDate < 1;
      Name(Verdict::kNeverShown,
           NeverShownReason(line->columns, commonDate, leapDate, commonHolder.Named(), leapHolder.Named()));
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
      Name(Verdict::kNeverInLeapYears, NeverInLeapYearsReason(line->columns, leapDate, leapHolder.Named()));
      NameRunTogether();
    } else if (fate.commonDay == 0) {
      Name(Verdict::kNeverInCommonYears, NeverInCommonYearsReason(line->columns, commonDate, commonHolder.Named()));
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
    afterBirthYear = fields.birthYear;
    NameText();
  }

  void UpdateHolders(const LineFates& before) {
    if (fates.common.reach != before.common.reach) commonHolder.Take(place.editorLine, line->columns);
    if (fates.leap.reach != before.leap.reach) leapHolder.Take(place.editorLine, line->columns);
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

  // Whether the lines that follow may be passed over: not behind the end
  // mark, where every dated line is lost.
  bool MayPassOver() const { return !endMark && !fates.common.failed && !fates.leap.failed; }

  PlainLines PlainFrom(std::size_t editorLine, LineEnds ends) const {
    const EncodingVerdict verdict = encoding.Verdict();
    PlainLines plain;
    plain.year = year;
    plain.dos = ends == LineEnds::kDos;
    plain.asciiOnly = verdict == EncodingVerdict::kWindows1252 || verdict == EncodingVerdict::kMixed;
    plain.common = fates.common;
    plain.leap = fates.leap;
    plain.commonHolder = commonHolder;
    plain.leapHolder = leapHolder;
    plain.editorLine = editorLine;
    if (hints) plain.hintDays = &hints->days;
    return plain;
  }

  void TakePassed(const PlainLines& plain) {
    if (!plain.passed) return;
    fates.common = plain.common;
    fates.leap = plain.leap;
    commonHolder = plain.commonHolder;
    leapHolder = plain.leapHolder;
    afterBirthYear = plain.birthYear;
    seenDated = true;
  }

  void Take(const ListLine& read, const LinePlace& where) {
    line = &read;
    place = where;
    if (knownMark && !markNamed && read.number > knownMark->readerLine) {
      markNamed = true;
      if (knownMark->linesAfter > 0) Hand(EndMarkProblem(*knownMark));
    }
    // Held back or named by the first reading, a line's findings and its
    // hint are not named now.
    const bool naming = !holding && !(knownMark && read.number <= knownMark->readerLine);
    // Read once, the end mark's count comes only after the last line.
    if (naming && !(readOnce && endMark)) HandHintsBefore(read.number);
    TakeLine();
    NameEncoding();
    for (const ListProblem& problem : problems) Emit(problem);
    problems.clear();
    if (hints && naming) {
      if (std::optional<std::string> hint = hints->hint(read)) {
        hinted.push_back(ListProblem{place.editorLine, read.number, Verdict::kContactYear, std::move(*hint), true});
      }
    }
    holding = endMark.has_value() && !knownMark && !readOnce;
  }

  void HandHintsBefore(std::size_t readerLine) {
    std::size_t handed = 0;
    while (handed < hinted.size() && hinted[handed].readerLine < readerLine) Count(hinted[handed++]);
    hinted.erase(hinted.begin(), hinted.begin() + static_cast<std::ptrdiff_t>(handed));
  }

  // After the last finding: the hints still waiting.
  void HandHints() { HandHintsBefore(std::numeric_limits<std::size_t>::max()); }

  void Emit(const ListProblem& problem) {
    if (knownMark && problem.readerLine <= knownMark->readerLine) return;  // named by the first reading
    if (holding) {
      ++held;
      return;
    }
    Hand(problem);
  }

  void Hand(const ListProblem& problem) {
    HandHintsBefore(problem.readerLine);
    Count(problem);
  }

  void Count(const ListProblem& problem) {
    ++(problem.isNote ? totals.notes : totals.faults);
    (*named)(problem);
  }

  static ListProblem EndMarkProblem(const EndMark& mark) {
    return ListProblem{mark.editorLine, mark.readerLine, Verdict::kNeverShown,
                       mark.date + " liegt hinter dem Jahresende und beendet die Liste; " +
                           Counted(mark.linesAfter, "Eintrag", "Eintr\u00e4ge") + " danach " +
                           (mark.linesAfter == 1 ? "erscheint" : "erscheinen") + " nie",
                       false};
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
      if (fate.commonDay != 0 || fate.leapDay != 0) NameText();
      return;
    }
    if (place.joined == 0 && IsEmpty(place.bytes)) {
      static_cast<void>(fates.Next(read));
      return;
    }
    TakeDated();
  }
};

// A line's bytes as the reader read them, its line end dropped, and the
// lone LFs inside it that a DOS file keeps in the line. `atFileEnd`: no
// byte follows the line in the file.
LinePlace PlaceOf(std::string_view line, std::size_t editorLine, LineEnds ends, bool atFileEnd) {
  std::size_t lineEnd = 0;
  if (line.ends_with("\r\n")) {
    lineEnd = 2;
  } else if (line.ends_with('\r') || (line.ends_with('\n') && ends == LineEnds::kUnix)) {
    lineEnd = 1;
  }
  line.remove_suffix(lineEnd);
  std::size_t joined = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n'));
  // A lone LF as the very last byte runs on into nothing.
  const bool endsInLoneLf = joined > 0 && line.ends_with('\n') && lineEnd == 0 && atFileEnd;
  if (endsInLoneLf) --joined;
  return {editorLine, joined, endsInLoneLf, line};
}

FileTally TallyOf(ListFile& file) {
  FileTally tally;
  std::string_view bytes;
  while (ReadKeptRawBytes(file, bytes)) TallyBytes(tally, bytes);
  FinishTally(tally);
  return tally;
}

// Where one reading of the lines ends.
struct LinesRead {
  std::size_t lastReaderLine = 0;
  std::size_t editorLine = 1;  // where the line after the last begins
  char lastByte = '\n';        // of the last line's bytes
};

// One reading of the lines from the top. `passOver`: lines that need no
// word are passed over by PlainLines.
LinesRead TakeLines(ListFile& file, Checker& checker, const FileTally& tally, bool passOver) {
  // The reader ends at a byte 26, so only a file without one ends with its last line.
  const bool endsAtLastLine = !tally.byte26Line;
  ListLine line;
  EditorLines editor;
  LinesRead read;
  while (ReadListLine(file, line)) {
    const std::string_view bytes = LastLineBytes(file);
    if (!bytes.empty()) read.lastByte = bytes.back();
    const std::size_t editorLine = TakeEditorLine(editor, bytes);
    checker.Take(line, PlaceOf(bytes, editorLine, file.lineEnds, endsAtLastLine && file.inputEnded));
    if (passOver && checker.MayPassOver()) {
      const PlainLines plain = PassOverCommonLines(file, checker.PlainFrom(editor.next, file.lineEnds));
      checker.TakePassed(plain);
      editor.next = plain.editorLine;
    }
  }
  read.lastReaderLine = file.lineNumber;
  read.editorLine = editor.next;
  return read;
}

// "64 MiB" for a size of whole MiB, else in bytes.
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1024} * 1024;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : Counted(bytes, "Byte", "Bytes");
}

// A stream too long to keep: its lines read once, what follows a byte 26
// tallied after them, so that nothing is held back.
CheckTotals CheckReadOnce(ListFile& file, Checker& checker, const FileTally& kept, bool passOver,
                          std::size_t keptBytes) {
  checker.readOnce = true;
  checker.Hand(ListProblem{1, 0, Verdict::kReadOnce,
                           "die Liste ist l\u00e4nger als " + SizeText(keptBytes) +
                               " und l\u00e4sst sich nicht zweimal lesen: ihre Kodierung ist nur nach den ersten " +
                               SizeText(keptBytes) +
                               " beurteilt, eine Endmarke mit Eintr\u00e4gen danach erst am Schluss genannt",
                           true});
  const LinesRead read = TakeLines(file, checker, kept, passOver);
  if (checker.endMark && checker.endMark->linesAfter > 0) checker.Hand(Checker::EndMarkProblem(*checker.endMark));
  FileTally rest;
  std::string_view bytes;
  while (ReadRawBytes(file, bytes)) TallyBytes(rest, bytes);
  FinishTally(rest);
  if (rest.byte26Line && rest.lostLines > 0) {
    checker.Hand(ListProblem{read.editorLine, read.lastReaderLine, Verdict::kByte26,
                             "Byte 26 (Strg+Z) beendet hier die Liste; " + Counted(rest.lostLines, "Zeile", "Zeilen") +
                                 " danach liest die Anzeige nie",
                             false});
  }
  checker.HandHints();
  CheckTotals totals = checker.totals;
  // The LFs the reader read, and the lines of what it left.
  totals.lines = read.editorLine - 1 + (rest.size > 0 ? rest.EditorLines() : (read.lastByte != '\n' ? 1 : 0));
  return totals;
}

void Rewind(ListFile& file) {
  if (!RewindListFile(file)) throw Failure{ErrorNumber::kPathFileAccessError, FailurePlace::kReadListFile};
}

CheckTotals CheckLines(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named, bool passOver,
                       std::size_t keptBytes, const LineHints* hints) {
  // A stream is kept for its second reading; one whose top is gone is held
  // whole.
  ListFile whole;
  if (!file.rewindable) KeepStreamForRewind(file, keptBytes);
  ListFile& reader = file.rewindable || KeepsStream(file) ? file : (whole = ListFileFromBytes(TakeUnreadBytes(file)));
  const FileTally tally = TallyOf(reader);
  const bool readOnce = KeepsStream(reader) && !StreamEnded(reader);
  Rewind(reader);
  reader.keepLineBytes = true;
  Checker checker;
  checker.year = year;
  checker.encoding = tally.encoding;
  checker.named = &named;
  checker.hints = hints;
  if (readOnce) return CheckReadOnce(reader, checker, tally, passOver, keptBytes);
  std::size_t lastReaderLine = TakeLines(reader, checker, tally, passOver).lastReaderLine;
  Checker again;
  Checker* last = &checker;
  if (checker.endMark && (checker.endMark->linesAfter > 0 || checker.held > 0)) {
    Rewind(reader);
    again.year = year;
    again.encoding = tally.encoding;
    again.named = &named;
    again.hints = hints;
    again.totals = checker.totals;
    again.hinted = std::move(checker.hinted);
    again.knownMark = checker.endMark;
    lastReaderLine = TakeLines(reader, again, tally, passOver).lastReaderLine;
    last = &again;
  }
  if (tally.byte26Line && tally.lostLines > 0) {
    // A byte 26 as the very last byte is the old end-of-file mark, and blank
    // lines after it lose nothing either.
    last->Hand(ListProblem{*tally.byte26Line, lastReaderLine, Verdict::kByte26,
                           "Byte 26 (Strg+Z) beendet hier die Liste; " + Counted(tally.lostLines, "Zeile", "Zeilen") +
                               " danach liest die Anzeige nie",
                           false});
  }
  last->HandHints();
  CheckTotals totals = last->totals;
  totals.lines = tally.EditorLines();
  return totals;
}

}  // namespace

CheckTotals CheckListFileInTurn(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named) {
  return CheckLines(file, year, named, true, kStreamKeptBytes, nullptr);
}

CheckTotals CheckListFileWithHints(ListFile& file, Int16 year, const LineHints& hints,
                                   const std::function<void(const ListProblem&)>& named) {
  return CheckLines(file, year, named, true, kStreamKeptBytes, &hints);
}

CheckTotals CheckStreamInTurn(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named,
                              std::size_t keptBytes, const LineHints* hints) {
  return CheckLines(file, year, named, true, keptBytes, hints);
}

CheckTotals CheckListFileLineByLine(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named) {
  return CheckLines(file, year, named, false, kStreamKeptBytes, nullptr);
}

ListCheck CheckListFile(ListFile& file, Int16 year) {
  ListCheck check;
  const CheckTotals totals =
      CheckListFileInTurn(file, year, [&check](const ListProblem& problem) { check.problems.push_back(problem); });
  check.lines = totals.lines;
  check.faults = totals.faults;
  return check;
}

namespace {

std::size_t LineFeeds(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

std::size_t EditorLineCount(std::string_view bytes) {
  return LineFeeds(bytes) + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

std::size_t TakeEditorLine(EditorLines& lines, std::string_view lineBytes) {
  const std::size_t line = lines.next;
  lines.next += LineFeeds(lineBytes);
  return line;
}

std::string ListProblemLine(const ListProblem& problem, const std::string& path) {
  return path + ":" + std::to_string(problem.line) + ": " + (problem.isNote ? "Hinweis: " : "Problem: ") +
         problem.message + "\n";
}

std::string ListCheckSummary(const CheckTotals& totals, const std::string& path) {
  std::string summary = path + ": " + Counted(totals.lines, "Zeile", "Zeilen") + ", ";
  summary += totals.faults == 0 ? std::string("keine Probleme") : Counted(totals.faults, "Problem", "Probleme");
  if (totals.notes > 0) summary += ", " + Counted(totals.notes, "Hinweis", "Hinweise");
  return summary + "\n";
}

std::string ListCheckReport(const ListCheck& check, const std::string& path) {
  std::string report;
  for (const ListProblem& problem : check.problems) report += ListProblemLine(problem, path);
  return report + ListCheckSummary({check.lines, check.faults, check.problems.size() - check.faults}, path);
}

}  // namespace tagesblick
