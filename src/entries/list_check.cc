#include "entries/list_check.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "calendar/day_of_year.h"
#include "console/code_page_437.h"
#include "entries/date_fields.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr char kEscape = '\x1b';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A two-column number field: two digits, or a blank and a digit.
bool IsNumberField(std::string_view field) {
  return field.size() == 2 && IsDigit(field[1]) && (IsDigit(field[0]) || field[0] == ' ');
}

// "TT.MM." and then a four-digit year, or no year (a blank or nothing).
bool HasReadableDate(std::string_view columns) {
  if (columns.size() < 6 || !IsNumberField(columns.substr(0, 2)) || columns[2] != '.' ||
      !IsNumberField(columns.substr(3, 2)) || columns[5] != '.') {
    return false;
  }
  if (columns.size() == 6 || columns[6] == ' ') return true;
  return columns.size() == kDateColumns && std::all_of(columns.begin() + 6, columns.end(), IsDigit);
}

std::string DayAndMonth(Int16 day, Int16 month) {
  return NumberTextWithoutBlank(day) + "." + NumberTextWithoutBlank(month) + ".";
}

bool IsRealDate(Int16 year, Int16 month, Int16 day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const Int16 dayOfYear = DayOfYear(year, month, day);
  return MonthFromDayOfYear(year, dayOfYear) == month && DayFromDayOfYear(year, dayOfYear) == day;
}

// The first non-UTF-8 byte above 127 in `text`, if there is one; sets
// `holdsUtf8` when the text holds a valid multi-byte sequence.
std::optional<unsigned char> StrayByte(std::string_view text, bool& holdsUtf8) {
  std::optional<unsigned char> stray;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length > 0) {
      holdsUtf8 = true;
      at += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte > 127 && !stray) stray = byte;
    ++at;
  }
  return stray;
}

struct Checker {
  Int16 year = 0;
  ListCheck check;
  std::vector<ListProblem> strayBytes;  // named only if the file turns out to be UTF-8
  bool holdsUtf8 = false;
  std::optional<ListProblem> beyondYear;  // harmless if it is the file's last line
  bool haveDated = false;
  Int16 latestDay = 0;
  std::size_t latestLine = 0;
  std::string latestDate;

  void Name(const ListLine& line, const std::string& what, bool isNote = false) {
    check.problems.push_back({line.number, "Zeile " + std::to_string(line.number) + ": " + what, isNote});
  }

  void CheckDated(const ListLine& line) {
    if (line.columns.empty()) return Name(line, "leere Zeile; sie wird \u00fcbergangen");
    if (!HasReadableDate(line.columns)) {
      return Name(line, "\u201e" + ShownAsUtf8(line.columns) +
                            "\u201c beginnt nicht mit einem Datum TT.MM.JJJJ; die Zeile wird \u00fcbergangen");
    }
    const DateFields fields = ReadDateFields(line);
    const Int16 dayOfYear = DayOfYear(year, fields.month, fields.day);
    const std::string date = ShownAsUtf8(line.columns.substr(0, 6));
    const std::string lead = ShownAsUtf8(line.columns) + " \u2013 ";

    if (haveDated && dayOfYear < latestDay) {
      Name(line, date + " steht nach " + latestDate + " aus Zeile " + std::to_string(latestLine) +
                     "; der Eintrag erscheint nie");
    } else if (fields.day == 29 && fields.month == 2 && IsLeapYear(year) == 0) {
      Name(line, date + " erscheint " + NumberTextWithoutBlank(year) + " am 1.3., kein Schaltjahr", true);
    } else if (!IsRealDate(year, fields.month, fields.day)) {
      const bool shown = dayOfYear >= 1 && dayOfYear <= YearLength(year);
      std::string what = date + " gibt es nicht; der Eintrag erscheint ";
      what +=
          shown ? "am " + DayAndMonth(DayFromDayOfYear(year, dayOfYear), MonthFromDayOfYear(year, dayOfYear)) : "nie";
      if (dayOfYear > YearLength(year)) {
        beyondYear = ListProblem{line.number, "Zeile " + std::to_string(line.number) + ": " + what, false};
      } else {
        Name(line, what);
      }
    }
    if (!haveDated || dayOfYear > latestDay) {
      haveDated = true;
      latestDay = dayOfYear;
      latestLine = line.number;
      latestDate = date;
    }
    if (line.textCut) {
      Name(line, lead + "Text l\u00e4nger als 40 Zeichen; gezeigt wird \u201e" + ShownAsUtf8(line.text) + "\u201c");
    }
    if (fields.birthYear > year) {
      Name(line, lead + "Geburtsjahr nach " + NumberTextWithoutBlank(year) + "; es wird kein Alter gezeigt");
    }
    if (line.text.find(kEscape) != std::string::npos) Name(line, lead + "Escape-Zeichen im Text");
    if (const auto stray = StrayByte(line.text, holdsUtf8)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", *stray);
      strayBytes.push_back({line.number,
                            "Zeile " + std::to_string(line.number) + ": " + lead + "Byte " + hex +
                                " ist kein UTF-8 wie der Rest der Datei",
                            false});
    }
  }

  void Read(ListFile& file) {
    ListLine line;
    while (ReadListLine(file, line)) {
      ++check.lines;
      // A line dated past the year's end is harmless only as the last line.
      if (beyondYear) {
        check.problems.push_back(*beyondYear);
        beyondYear.reset();
      }
      if (IsUndated(line)) continue;
      CheckDated(line);
    }
    if (holdsUtf8) check.problems.insert(check.problems.end(), strayBytes.begin(), strayBytes.end());
    std::stable_sort(check.problems.begin(), check.problems.end(),
                     [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
    check.faults = static_cast<std::size_t>(
        std::count_if(check.problems.begin(), check.problems.end(), [](const ListProblem& p) { return !p.isNote; }));
  }
};

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ListCheck CheckListFile(ListFile& file, Int16 year) {
  Checker checker;
  checker.year = year;
  checker.Read(file);
  return checker.check;
}

std::string ListCheckReport(const ListCheck& check, const std::string& fileName) {
  std::string report;
  for (const ListProblem& problem : check.problems) report += problem.message + "\n";
  const std::size_t notes = check.problems.size() - check.faults;
  report += fileName + ": " + Counted(check.lines, "Zeile", "Zeilen") + ", ";
  report += check.faults == 0 ? std::string("keine Probleme") : Counted(check.faults, "Problem", "Probleme");
  if (notes > 0) report += ", " + Counted(notes, "Hinweis", "Hinweise");
  return report + "\n";
}

}  // namespace tagesblick
