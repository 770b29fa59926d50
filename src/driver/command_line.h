// The command line: options, and the text from which the window's half-width
// is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/civil_date.h"

namespace tagesblick {

// kList is the listing; kCheck, kSort, kImport and kIcs are the modes that
// work on the list file as a whole, one at a time.
enum class Action { kList, kCheck, kSort, kImport, kIcs, kHelp, kVersion, kUsageError };

struct Invocation {
  Action action = Action::kList;
  std::string numberText;                   // the arguments joined with one blank
  std::optional<CivilDate> today;           // --datum, instead of the clock
  std::optional<std::string> listFilePath;  // --datei; "-" is standard input
  bool utf8Text = false;                    // --utf8: redirected output as UTF-8 text
  std::vector<std::string> vcardPaths;      // --vcard, in the order given
  std::string icsFolder;                    // --ics=ORDNER; empty: the calendar to standard output
  std::vector<std::string> contactPaths;    // --kontakte, in the order given
  std::string usageError;                   // German, UTF-8, for standard error
};

// Reads the arguments after the program name.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

// A real date written "TT.MM.JJJJ" (day and month of one or two digits, year
// 1000..9999), or nothing.
std::optional<CivilDate> DateFromOption(const std::string& text);

// The --help text, German, UTF-8.
std::string UsageText();

}  // namespace tagesblick
