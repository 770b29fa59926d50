// --ics run in-process with its streams handed in, held to what the program
// gives for the same files: the calendar on standard output, the summary or
// the failure on standard error, the folder's files and the exit status.
#include "driver/ics_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "support/mode_runs.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ExpectSameTrace;
using testing::InProcessTrace;
using testing::kRunFolder;
using testing::ModeTrace;
using testing::ProgramTrace;
using testing::TempFolder;

// The \x81 is the ü of code page 437. The entry of 10.05.1960 is in kContacts too, and 01.03.
// stands after 10.05., so the cases also cover a duplicate and a line out of date order.
const std::string kList = "03.01.1958 Onkel J\x81rgen\r\n10.05.1960 Bernd\r\n01.03. B\r\n; Notiz\r\n";
const std::string kContacts =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Zimmer\r\nBDAY:1980-05-03\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bernd\r\nBDAY:1960-05-10\r\nEND:VCARD\r\n";

// A stream's list and a folder's new events are stamped with the time of
// the run, which the two runs do not share.
std::string Unstamped(const std::string& text) {
  // Keeps the property's name through $1 and replaces only a complete UTC stamp, eight digits, T,
  // six digits and Z; a stamp of another shape stays and makes the comparison fail.
  static const std::regex stamp("(DTSTAMP|LAST-MODIFIED):[0-9]{8}T[0-9]{6}Z");
  return std::regex_replace(text, stamp, "$1:STAMP");
}

// Works on its own copy and covers standard output and each file's bytes, since a calendar may go
// to either. Message and exit status stay as they were.
ModeTrace Unstamped(ModeTrace trace) {
  trace.output = Unstamped(trace.output);
  for (auto& [name, bytes] : trace.files) bytes = Unstamped(bytes);
  return trace;
}

// Puts the run's real folder in place of a leading kRunFolder. Other paths, such as "-" for
// standard input or an empty one, come back as they are.
std::string InFolder(const std::string& folder, const std::string& path) {
  return path.starts_with(kRunFolder) ? folder + path.substr(std::string_view(kRunFolder).size()) : path;
}

struct Exported {
  int status = 0;
  std::string calendar;
  std::string summary;
};

// Runs the mode with a fixed year and run time, so that nothing in the result depends on the
// clock. The message is returned as the summary whether the run succeeded or failed.
Exported Export(const std::string& path) {
  IcsSetup setup;
  setup.listFilePath = path;
  setup.currentYear = 2026;
  setup.runTime = 1'800'000'000;
  // Has to live until RunIcs has returned and Bytes() is read, since the setup holds only its
  // descriptor.
  const testing::CapturedOutput output;
  setup.streams.output = output.Fd();
  const ModeResult run = RunIcs(setup);
  return {run.exitStatus, output.Bytes(), run.message};
}

// The stamp of a list file's events is the file's last change, so that an
// unchanged list exports to the same bytes.
TEST(RunIcs, CalendarFrameAndOneEvent) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", "03.01.1958 Onkel J\x81rgen\r\n99.12.\r\n");
  // The first entry, the access time, is left alone; the second sets the last change to
  // 1'700'000'000, which is 2023-11-14 22:13:20 UTC and so the DTSTAMP below. The run time of
  // Export lies in 2027, so a stamp taken from the wrong clock would show.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const Exported result = Export(path);
  EXPECT_EQ(result.status, 0);
  // The code page 437 byte \x81 comes out as a UTF-8 ü, and the 99.12. line gives no event. DTEND
  // is the day after DTSTART because iCalendar does not count the end date as part of the event.
  EXPECT_EQ(result.calendar,
            "BEGIN:VCALENDAR\r\n"
            "VERSION:2.0\r\n"
            "PRODID:-//tagesblick//tagesblick " TAGESBLICK_VERSION
            "//DE\r\n"
            "CALSCALE:GREGORIAN\r\n"
            "METHOD:PUBLISH\r\n"
            "X-WR-CALNAME:Geburtstage und Jahrestage\r\n"
            "NAME:Geburtstage und Jahrestage\r\n"
            "BEGIN:VEVENT\r\n"
            "UID:003-e1d61245c9d630ee@tagesblick\r\n"
            "DTSTAMP:20231114T221320Z\r\n"
            "SEQUENCE:1\r\n"
            "DTSTART;VALUE=DATE:19580103\r\n"
            "DTEND;VALUE=DATE:19580104\r\n"
            "RRULE:FREQ=YEARLY\r\n"
            "SUMMARY:Onkel J\u00fcrgen (*1958)\r\n"
            "TRANSP:TRANSPARENT\r\n"
            "END:VEVENT\r\n"
            "END:VCALENDAR\r\n");
  EXPECT_EQ(result.summary, path + ": 1 Eintrag als Kalender\n");
}

TEST(RunIcs, MissingListGivesOneLineAndNoCalendar) {
  TempFolder folder;
  const Exported result = Export(folder.path + "/fehlt.kal");
  EXPECT_EQ(result.status, 1);
  // Not even the BEGIN:VCALENDAR line may appear, so a redirected failure leaves no half calendar.
  EXPECT_EQ(result.calendar, "");
  EXPECT_EQ(result.summary,
            "tagesblick: " + folder.path + "/fehlt.kal: nicht zu lesen (nicht vorhanden); kein Kalender geschrieben\n");
}

TEST(RunIcs, InProcessAsOnTheCommandLine) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string input;
    std::string list;                   // --datei
    std::string calendarFolder;         // --ics=; empty: standard output
    std::vector<std::string> contacts;  // --kontakte=
    int exitStatus;
  };
  // In the last case "datei" is a plain file, so no folder can be made beneath it.
  const std::vector<Case> cases = {
      {"list to standard output", {{"geb.kal", kList}}, "", "ORDNER/geb.kal", "", {}, 0},
      {"list from standard input", {}, kList, "-", "", {}, 0},
      {"folder", {{"geb.kal", kList}}, "", "ORDNER/geb.kal", "ORDNER", {}, 0},
      {"with contacts", {{"geb.kal", kList}, {"a.vcf", kContacts}}, "", "ORDNER/geb.kal", "", {"ORDNER/a.vcf"}, 0},
      {"contacts into a folder",
       {{"geb.kal", kList}, {"a.vcf", kContacts}},
       "",
       "ORDNER/geb.kal",
       "ORDNER",
       {"ORDNER/a.vcf"},
       0},
      {"missing list", {}, "", "ORDNER/fehlt.kal", "", {}, 1},
      {"missing contacts", {{"geb.kal", kList}}, "", "ORDNER/geb.kal", "", {"ORDNER/fehlt.vcf"}, 1},
      {"folder that cannot be made",
       {{"geb.kal", kList}, {"datei", "x"}},
       "",
       "ORDNER/geb.kal",
       "ORDNER/datei/k",
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty calendarFolder gives the bare --ics; "ORDNER" gives "--ics=ORDNER".
    std::vector<std::string> arguments{c.calendarFolder.empty() ? "--ics" : "--ics=" + c.calendarFolder,
                                       "--datum=10.04.2026", "--datei", c.list};
    for (const std::string& path : c.contacts) arguments.push_back("--kontakte=" + path);
    const ModeTrace want = Unstamped(ProgramTrace(c.files, c.input, arguments));
    const ModeTrace got =
        Unstamped(InProcessTrace(c.files, c.input, [&c](const std::string& folder, const ModeStreams& streams) {
          IcsSetup setup;
          setup.listFilePath = InFolder(folder, c.list);
          // Has to be the year of the --datum argument above, or the two runs would work from
          // different years.
          setup.currentYear = 2026;
          setup.runTime = 1'800'000'000;
          // For an export to standard output this stays empty, just as the bare --ics names no
          // folder.
          setup.folderPath = InFolder(folder, c.calendarFolder);
          for (const std::string& path : c.contacts) setup.contactPaths.push_back(InFolder(folder, path));
          setup.streams = streams;
          return RunIcs(setup);
        }));
    ExpectSameTrace(got, want);
    // Comparing the two runs alone would let both fail alike; this ties the program's run to the
    // status the case expects.
    EXPECT_EQ(want.exitStatus, c.exitStatus) << want.message;
    // The calendar goes to standard output or into the folder, and not at all after a failure.
    EXPECT_EQ(want.output.empty(), c.exitStatus != 0 || !c.calendarFolder.empty());
    // A successful export into a folder leaves more files than the case put there; in the other
    // cases, failures included, the number must not grow.
    EXPECT_EQ(want.files.size() > c.files.size(), c.exitStatus == 0 && !c.calendarFolder.empty());
  }
}

}  // namespace
}  // namespace tagesblick
