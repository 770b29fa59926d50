// The exported calendar read back by calendar engines that no one here
// wrote gives, in each year, exactly the days and texts of the program's own
// listing of that whole year: python-recurring-ical-events (Debian's
// python3-icalendar and python3-recurring-ical-events), libical (GNOME and
// Evolution, Debian's libical-dev) and ical.js (Thunderbird and Nextcloud,
// from npm as tests/ical/icaljs/package-lock.json pins it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

constexpr char kPython[] = "/usr/bin/python3";  // Debian's, with Debian's packages
constexpr char kIcalJsFolder[] = TAGESBLICK_SOURCE_DIR "/tests/ical/icaljs";

// An engine: the command that prints a calendar's occurrences in a year,
// one "YYYY-MM-DD<TAB>SUMMARY<TAB>DESCRIPTION" line each, and what is
// missing where it cannot run here.
struct Engine {
  const char* name;
  std::vector<std::string> command;
  std::string missing;
};

std::string NodeProgram() {
  for (const char* node : {"/usr/bin/node", "/usr/local/bin/node"}) {
    if (access(node, X_OK) == 0) return node;
  }
  return "";
}

// The engines that can run here. One that cannot fails the test under CI
// and is passed over elsewhere, with a word on what is missing.
std::vector<Engine> RunnableEngines() {
  std::vector<Engine> engines;
  engines.push_back(
      {"python-recurring-ical-events", {kPython, TAGESBLICK_SOURCE_DIR "/tests/ical/occurrences.py"}, ""});
  const std::string libical = TAGESBLICK_LIBICAL_READER;
  engines.push_back({"libical", {libical}, libical.empty() ? "libical-dev (pkg-config libical) not found" : ""});
  const std::string node = NodeProgram();
  const bool icalJs = access((std::string(kIcalJsFolder) + "/node_modules/ical.js/package.json").c_str(), R_OK) == 0;
  engines.push_back({"ical.js",
                     {node, std::string(kIcalJsFolder) + "/occurrences.mjs"},
                     node.empty() ? "node not found"
                     : icalJs     ? ""
                                  : "ical.js not installed (npm ci --prefix tests/ical/icaljs)"});
  std::vector<Engine> runnable;
  for (const Engine& engine : engines) {
    if (engine.missing.empty()) {
      runnable.push_back(engine);
    } else if (std::getenv("CI") != nullptr) {
      ADD_FAILURE() << engine.name << ": " << engine.missing;
    } else {
      std::printf("%s left out: %s\n", engine.name, engine.missing.c_str());
    }
  }
  return runnable;
}

// Every kind of written date the listing shows, each shown in both kinds of
// year: ordinary dates with and without a year, 29.02. with a leap, a common
// and no year, and the dates that do not exist but are shown, in the order
// that shows them all; notes, an anniversary, a line out of order (never
// shown) and an end mark.
constexpr char kList[] =
    ";Kopf\r\n"
    "01.01. Neujahr\r\n"
    "03.01.1958 Anna\r\n"
    "29.01. Franziska\r\n"
    "00.02. Nullfebruar\r\n"
    "32.01. Zweiunddreissig\r\n"
    "-9.03. Minusneun\r\n"
    "-1.03.1970 Minuseins\r\n"
    "28.02.1970 Berta\r\n"
    "00.03. Nullmaerz\r\n"
    "29.02.2024 Schaltkind\r\n"
    "29.02.1980 Schaltjahr\r\n"
    "; Notiz\r\n"
    "; Zweite\r\n"
    "29.02.1970 Gemeinjahr\r\n"
    "29.02. Schaltfrei\r\n"
    "60.01. Sechzig\r\n"
    "90.00. Neunzig\r\n"
    "01.03.1970 Maerz\r\n"
    "30.02.2024 Dreissig\r\n"
    "02.03.2000 Zweiter\r\n"
    "31.02.2024 Einunddreissig\r\n"
    "01.03.1975 Zurueck\r\n"
    "32.02.1990 Zweiunddreissigster\r\n"
    "99.00. Nullmonat\r\n"
    "99.01. Januarende\r\n"
    "00.05. Spaet\r\n"
    "31.04. Mai\r\n"
    "99.02. Februarende\r\n"
    "17.05.1960 Emil\r\n"
    "31.06. Juli\r\n"
    "31.09.1999 Oktober\r\n"
    "31.11. Dezember\r\n"
    "14.12.1996 Hochzeitstag\r\n"
    "24.12. Heiligabend\r\n"
    "31.12.1990 Silvester\r\n"
    "99.12. Ende\r\n";

using DayPieces = std::map<std::string, std::multiset<std::string>>;  // "YYYY-MM-DD" to "text age"

std::string IsoDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

bool IsNumber(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The pieces of the listing of the whole year: after the weekday and date
// (21 columns) and the calendar week, each text with the age behind it.
DayPieces ListedPieces(const std::string& folder, int year) {
  const bool leap = std::chrono::year{year}.is_leap();
  const auto listing = RunTagesblick({"--datum=02.07." + std::to_string(year), leap ? "183" : "182"}, folder);
  EXPECT_EQ(listing.exitStatus, 0);
  DayPieces pieces;
  std::istringstream lines(listing.out);
  std::string line;
  std::chrono::sys_days day = std::chrono::year{year} / 1 / 1;
  for (int index = 0; std::getline(lines, line); ++index, day += std::chrono::days{1}) {
    if (index == (leap ? 366 : 365)) break;  // 1 January of the next year
    std::istringstream words(line.substr(21));
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    std::size_t at = 0;
    if (at < tokens.size() && tokens[at].starts_with("KW")) at += tokens[at] == "KW" ? std::size_t{2} : std::size_t{1};
    for (; at < tokens.size(); ++at) {
      std::string piece = tokens[at];
      if (at + 1 < tokens.size() && IsNumber(tokens[at + 1])) piece += " " + tokens[++at];
      pieces[IsoDate(day)].insert(piece);
    }
  }
  return pieces;
}

// The same pieces from the calendar as `engine` expands it: the year of
// birth, or an anniversary's first year, becomes the age of that year, and
// each line of the description is one more piece with it.
DayPieces CalendarPieces(const Engine& engine, const std::string& folder, const std::string& calendar, int year) {
  std::vector<std::string> command = engine.command;
  command.push_back(calendar);
  command.push_back(std::to_string(year));
  const auto read = RunCommand(command, folder);
  EXPECT_EQ(read.exitStatus, 0) << read.err;
  DayPieces pieces;
  std::istringstream lines(read.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t firstTab = line.find('\t');
    const std::size_t secondTab = line.find('\t', firstTab + 1);
    const std::string date = line.substr(0, firstTab);
    std::string summary = line.substr(firstTab + 1, secondTab - firstTab - 1);
    std::string age;
    for (const std::string mark : {" (*", " (seit "}) {
      if (const std::size_t at = summary.find(mark); at != std::string::npos) {
        age = " " + std::to_string(year - std::stoi(summary.substr(at + mark.size())));
        summary.erase(at);
      }
    }
    pieces[date].insert(summary + age);
    std::istringstream notes(line.substr(secondTab + 1));
    for (std::string note; std::getline(notes, note, '|');) pieces[date].insert(note + age);
  }
  return pieces;
}

TEST(IcsAgreement, EveryYearShowsTheListingsDaysAndTexts) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  const auto exported = RunTagesblick({"--ics", "--datum=24.12.2026"}, folder.path);
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  EXPECT_EQ(exported.err,
            "geb.kal:23: 01.03. steht nach 31.02. aus Zeile 22; der Eintrag erscheint nie\n"
            "geb.kal: 32 Eintr\u00e4ge als Kalender, 1 Zeile ausgelassen (Zeile 23)\n");
  const std::string calendar = folder.Write("geburtstage.ics", exported.out);
  const std::vector<Engine> engines = RunnableEngines();
  for (const int year : {2024, 2025, 2028, 2100, 2400}) {
    SCOPED_TRACE(year);
    const DayPieces listed = ListedPieces(folder.path, year);
    ASSERT_FALSE(listed.empty());
    for (const Engine& engine : engines) {
      SCOPED_TRACE(engine.name);
      EXPECT_EQ(CalendarPieces(engine, folder.path, calendar, year), listed);
    }
  }
}

// The sample list, as the README tells a user to export it.
TEST(IcsAgreement, SampleListShowsTheListingsDays) {
  TempFolder folder;
  const auto exported =
      RunTagesblick({"--ics", "--datum=24.12.2026", "--datei=" TAGESBLICK_SOURCE_DIR "/examples/geb.kal"}, folder.path);
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  const std::string calendar = folder.Write("geburtstage.ics", exported.out);
  folder.Write("geb.kal", testing::ReadWholeFile(TAGESBLICK_SOURCE_DIR "/examples/geb.kal"));
  const std::vector<Engine> engines = RunnableEngines();
  for (const int year : {2024, 2026}) {
    SCOPED_TRACE(year);
    std::set<std::string> listedDays;
    for (const auto& [day, pieces] : ListedPieces(folder.path, year)) listedDays.insert(day);
    for (const Engine& engine : engines) {
      SCOPED_TRACE(engine.name);
      std::vector<std::string> command = engine.command;
      command.push_back(calendar);
      command.push_back(std::to_string(year));
      const auto read = RunCommand(command, folder.path);
      ASSERT_EQ(read.exitStatus, 0) << read.err;
      std::set<std::string> calendarDays;
      std::istringstream lines(read.out);
      for (std::string line; std::getline(lines, line);) calendarDays.insert(line.substr(0, 10));
      EXPECT_EQ(calendarDays, listedDays);
    }
  }
}

}  // namespace
}  // namespace tagesblick
