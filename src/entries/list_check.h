// The check of a list file for its keeper: each line that the listing of a
// common or a leap year would pass over, show on another day, show other
// than meant or run together with another, and why; hints where a line is
// shown as written but worth a look.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/list_file.h"
#include "text/int16.h"

namespace tagesblick {

// What the listing does with a line, or what is worth a look.
enum class Verdict {
  kNeverShown,           // in no kind of year
  kNeverInLeapYears,     // shown in common years only
  kNeverInCommonYears,   // shown in leap years only
  kEndsListing,          // a date field or colour code that the number rules refuse: a failure report
  kOtherDay,             // shown on another day than written
  kLeapDayInCommonYear,  // hint: 29.02. on 1 March in common years
  kAge,                  // an age that cannot be meant
  kRunTogether,          // lines that the reader takes as one
  kByte26,               // a byte 26 with lines after it
  kTabAfterDate,         // the text begins only after the first blank
  kBlankInDate,          // the text begins inside the date
  kOneDigitDate,         // hint: day or month with one digit, as in 7.1.1962
  kTextCut,              // hint: more than 40 characters
  kEscape,               // read as a colour sequence
  kOtherEncoding,        // hint: a line of the fewer kind in a list of UTF-8 and code page 437
  kWindows1252,          // hint: umlauts of Windows-1252 shown in code page 437
  kContactYear,          // hint: a contact gives the entry another year, which the listing shows
  kReadOnce,             // hint: a stream too long to keep, read once, judged as far as one reading tells
};

struct ListProblem {
  std::size_t line = 0;        // as an editor counts lines, by LF, from 1
  std::size_t readerLine = 0;  // the listing's line (ListLine::number)
  Verdict verdict = Verdict::kNeverShown;
  std::string message;  // German, UTF-8
  bool isNote = false;  // a hint: shown as written, but worth a look
};

struct ListCheck {
  std::vector<ListProblem> problems;  // in line order; a line's first is the weightiest
  std::size_t lines = 0;              // as an editor counts them
  std::size_t faults = 0;             // the problems that are not hints
};

struct CheckTotals {
  std::size_t lines = 0;   // as an editor counts them
  std::size_t faults = 0;  // the problems that are not hints
  std::size_t notes = 0;   // the hints
};

// A hint that the caller adds to a dated line, such as another year that a
// contact gives the entry: asked of each line as it is checked, and named
// after the line's findings and after those named later at the line (the
// end mark's count).
struct LineHints {
  static constexpr std::size_t kDays = std::size_t{13} * 32;
  std::bitset<kDays> days;  // month * 32 + day of the lines it may hint at
  std::function<std::optional<std::string>(const ListLine&)> hint;
};

// Reads the file with the listing's own reader, in pieces as the listing
// does, and hands `named` each problem and hint as it is found, in line
// order: what listings of a common and of a leap year do with each line.
// Ages are reckoned in `year`. What only the whole file tells (its encoding,
// the lines behind a byte 26) comes from a first pass over its bytes, and a
// list with entries behind its end mark is read once more for their count.
// A stream that cannot be read again is kept up to kStreamKeptBytes, as the
// listing keeps it; a longer one is read once, its encoding judged by what
// was kept, the end mark's count named at the end, and a hint says so.
CheckTotals CheckListFileInTurn(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named);

// The same with the caller's hints, named as notes; the lines of their days
// are read the full way.
CheckTotals CheckListFileWithHints(ListFile& file, Int16 year, const LineHints& hints,
                                   const std::function<void(const ListProblem&)>& named);

// The same with a stream kept up to `keptBytes`, and `hints` where given.
CheckTotals CheckStreamInTurn(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named,
                              std::size_t keptBytes, const LineHints* hints);

// CheckListFileInTurn's plain twin: every line read and judged by the
// reader's full way, none passed over.
CheckTotals CheckListFileLineByLine(ListFile& file, Int16 year, const std::function<void(const ListProblem&)>& named);

// CheckListFileInTurn's findings gathered.
ListCheck CheckListFile(ListFile& file, Int16 year);

// The lines of `bytes` as an editor counts them: by LF, a last line without
// one included.
std::size_t EditorLineCount(std::string_view bytes);

// The lines the listing's reader reads, numbered as an editor numbers them
// (by LF, from 1): in a DOS list a lone LF runs two of them into one line of
// the reader, and a lone CR ends a line the editor carries on.
struct EditorLines {
  std::size_t next = 1;  // where the line read next begins
};

// The editor's number of the line the reader read last, whose bytes are
// `lineBytes` (LastLineBytes of a file read with ListFile::keepLineBytes);
// the line after it is made next.
std::size_t TakeEditorLine(EditorLines& lines, std::string_view lineBytes);

// The check's report: "PATH:N: Problem: ..." or "PATH:N: Hinweis: ..." for
// each, as editors read them, then a summary line naming `path`.
std::string ListCheckReport(const ListCheck& check, const std::string& path);

// The report's line of one finding, and its summary line.
std::string ListProblemLine(const ListProblem& problem, const std::string& path);
std::string ListCheckSummary(const CheckTotals& totals, const std::string& path);

}  // namespace tagesblick
