// --ics=ORDNER run in-process on list files and calendar folders in a
// temporary folder: what is written, what is left as it was, what is
// removed, and what a failure leaves.
#include "ical/folder_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/ics_mode.h"
#include "support/captured_output.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::RunTagesblick;
using testing::TempFolder;

constexpr std::time_t kFirstRun = 1'800'000'000;  // 2027-01-15T08:00:00Z
// Exactly 86,400 seconds after the first run, so a file written then is stamped 20270116T080000Z
// and can be told from one stamped 20270115T080000Z.
constexpr std::time_t kLaterRun = 1'800'086'400;
// A time in 2001, long before anything the test itself writes. A file still showing it after an
// export was not rewritten, even if its bytes are equal.
constexpr std::time_t kOldTime = 1'000'000'000;

// The outcome of one in-process run: exit status, the bytes captured from standard output, and the
// message, which holds the counts on success and the error line on failure.
struct Exported {
  int status = 0;
  std::string calendar;  // standard output
  std::string summary;
};

// Runs the export with the year fixed at 2026 and the clock given by the caller, so stamps and
// bytes can be compared exactly. An empty `folder` sends the whole calendar to standard output
// instead, which the first test uses as its reference.
Exported Export(const std::string& list, const std::string& folder, std::time_t runTime) {
  IcsSetup setup;
  setup.listFilePath = list;
  setup.currentYear = 2026;
  setup.runTime = runTime;
  setup.folderPath = folder;
  const testing::CapturedOutput output;
  setup.streams.output = output.Fd();
  const ModeResult run = RunIcs(setup);
  return {run.exitStatus, output.Bytes(), run.message};
}

// The folder's files and their bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // A link is recorded as "->" and not read, because the link in these tests points to a file
    // that does not exist. The iterator also returns dot files, so a leftover temporary file shows
    // up in the map.
    files[entry.path().filename().string()] = entry.is_symlink() ? "->" : ReadWholeFile(entry.path().string());
  }
  return files;
}

// Uses lstat, so for a symbolic link it gives the time of the link itself and works when the
// target is missing.
std::time_t ModificationTime(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mtime;
}

// Backdates every entry of the folder. AT_SYMLINK_NOFOLLOW sets the time of a link itself;
// following a dangling one would fail.
void SetOld(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

// The events of a calendar, without their stamps.
std::vector<std::string> Events(const std::string& calendar) {
  std::vector<std::string> events;
  for (std::size_t at = calendar.find("BEGIN:VEVENT\r\n"); at != std::string::npos;
       at = calendar.find("BEGIN:VEVENT\r\n", at + 1)) {
    // 12 is the length of "END:VEVENT\r\n", so each event includes its closing line.
    std::string event = calendar.substr(at, calendar.find("END:VEVENT\r\n", at) + 12 - at);
    for (const char* stamp : {"DTSTAMP:", "LAST-MODIFIED:"}) {
      const std::size_t line = event.find(std::string("\r\n") + stamp);
      // Erases from the line break before the stamp up to the one after it, so one break remains
      // between the neighbouring lines. The search starts at line + 2 to step over the break that
      // was just matched.
      if (line != std::string::npos) event.erase(line, event.find("\r\n", line + 2) - line);
    }
    events.push_back(event);
  }
  return events;
}

// Gives the first value of a property in the raw text, without unfolding or unescaping. The
// leading line break makes the name match only at the start of a line; the 3 skips that break and
// the colon, so for "UID" the value starts 6 characters after the match.
std::string Value(const std::string& file, const std::string& name) {
  const std::size_t at = file.find("\r\n" + name + ":");
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + name.size() + 3;
  return file.substr(from, file.find("\r\n", from) - from);
}

// Three entries, with a note that belongs to Anna's, and the end mark. The expected counts of the
// tests below rest on these three events.
constexpr char kList[] =
    "03.01.1958 Anna\r\n"
    "; Torte\r\n"
    "17.05. Berta\r\n"
    "24.12. Heiligabend\r\n"
    "99.12.\r\n";

TEST(IcsFolder, TheEventsOfTheCalendarOneFileEach) {
  TempFolder folder;
  const std::string list = folder.Write("geb.kal", kList);
  const std::string calendar = folder.path + "/kalender";
  const Exported result = Export(list, calendar, kFirstRun);
  ASSERT_EQ(result.status, 0) << result.summary;
  // With a folder given, nothing goes to standard output.
  EXPECT_EQ(result.calendar, "");
  EXPECT_EQ(result.summary, list + ": 3 Eintr\u00e4ge als Kalender; " + calendar +
                                ": 3 neu, 0 ge\u00e4ndert, 0 entfernt, 0 unver\u00e4ndert\n");
  struct stat status {};
  ASSERT_EQ(stat(calendar.c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0700U);
  // With the folders above it, as vdirsyncer's ~/.calendars/NAME/.
  const std::string deeper = folder.path + "/.calendars/geburtstage/";
  ASSERT_EQ(Export(list, deeper, kFirstRun).status, 0);
  for (const std::string& made : {folder.path + "/.calendars", deeper}) {
    ASSERT_EQ(stat(made.c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 07777, 0700U) << made;
  }
  EXPECT_EQ(Files(deeper).size(), 3U);

  // The same list as one calendar, to compare the files with.
  const Exported whole = Export(list, "", kFirstRun);
  std::vector<std::string> fromFiles;
  for (const auto& [name, bytes] : Files(calendar)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, Value(bytes, "UID") + ".ics");
    EXPECT_EQ(Value(bytes, "METHOD"), "<none>");
    EXPECT_EQ(Value(bytes, "DTSTAMP"), "20270115T080000Z");
    EXPECT_EQ(Value(bytes, "LAST-MODIFIED"), "20270115T080000Z");
    // The head of the one calendar, one event, the end.
    const std::size_t head = whole.calendar.find("BEGIN:VEVENT");
    // Apart from the METHOD line, 16 characters with its line break, each file must begin with the
    // same bytes as the whole calendar.
    EXPECT_EQ(bytes.substr(0, bytes.find("BEGIN:VEVENT")),
              whole.calendar.substr(0, head).erase(whole.calendar.find("METHOD:PUBLISH\r\n"), 16));
    EXPECT_TRUE(bytes.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
    const std::vector<std::string> events = Events(bytes);
    ASSERT_EQ(events.size(), 1U);
    fromFiles.push_back(events[0]);
  }
  std::vector<std::string> fromCalendar = Events(whole.calendar);
  // The files come in order of their names, the calendar's events in its own order; sorting both
  // makes the comparison independent of order.
  std::sort(fromCalendar.begin(), fromCalendar.end());
  std::sort(fromFiles.begin(), fromFiles.end());
  EXPECT_EQ(fromFiles, fromCalendar);
}

// A sync client sends what changed since the last sync: an unchanged event
// keeps its file, bytes and time; a changed note changes its event; a
// changed text is another event.
TEST(IcsFolder, OnlyWhatChangedIsWritten) {
  TempFolder folder;
  const std::string list = folder.Write("geb.kal", kList);
  const std::string calendar = folder.path + "/kalender";
  ASSERT_EQ(Export(list, calendar, kFirstRun).status, 0);
  // Must come before the next export, or an unchanged file could not be told from one rewritten
  // with the same bytes.
  SetOld(calendar);
  const std::map<std::string, std::string> first = Files(calendar);

  // The clock is a day ahead, yet the files must keep their first stamps: a new run time alone
  // does not count as a change.
  const Exported again = Export(list, calendar, kLaterRun);
  EXPECT_EQ(again.summary, list + ": 3 Eintr\u00e4ge als Kalender; " + calendar +
                               ": 0 neu, 0 ge\u00e4ndert, 0 entfernt, 3 unver\u00e4ndert\n");
  EXPECT_EQ(Files(calendar), first);
  for (const auto& [name, bytes] : first) EXPECT_EQ(ModificationTime(calendar + "/" + name), kOldTime) << name;

  // Anna's new note changes her event in place. Bertha and Stephanstag are new, while Berta and
  // Heiligabend disappear: 2 new, 1 changed, 2 removed.
  folder.Write("geb.kal",
               "03.01.1958 Anna\r\n"
               "; Torte bestellen\r\n"
               "17.05. Bertha\r\n"
               "26.12. Stephanstag\r\n"
               "99.12.\r\n");
  const Exported edited = Export(list, calendar, kLaterRun);
  EXPECT_EQ(edited.summary, list + ": 3 Eintr\u00e4ge als Kalender; " + calendar +
                                ": 2 neu, 1 ge\u00e4ndert, 2 entfernt, 0 unver\u00e4ndert\n");
  const std::map<std::string, std::string> second = Files(calendar);
  ASSERT_EQ(second.size(), 3U);
  // Counts the names present before and after the edit. Without it the check of the note could
  // pass by never being reached.
  std::size_t kept = 0;
  for (const auto& [name, bytes] : second) {
    SCOPED_TRACE(name);
    if (first.contains(name)) {
      ++kept;
      EXPECT_NE(bytes.find("DESCRIPTION:Torte bestellen\r\n"), std::string::npos);
    }
    EXPECT_EQ(Value(bytes, "DTSTAMP"), "20270116T080000Z");
    EXPECT_EQ(Value(bytes, "LAST-MODIFIED"), "20270116T080000Z");
    EXPECT_NE(ModificationTime(calendar + "/" + name), kOldTime);
  }
  EXPECT_EQ(kept, 1U);

  // A list with only a comment has no entries, so all three files go, but the folder itself stays:
  // Files would throw if it were missing.
  folder.Write("geb.kal", ";leer\r\n");
  EXPECT_EQ(Export(list, calendar, kLaterRun).summary,
            list + ": 0 Eintr\u00e4ge als Kalender; " + calendar +
                ": 0 neu, 0 ge\u00e4ndert, 3 entfernt, 0 unver\u00e4ndert\n");
  EXPECT_TRUE(Files(calendar).empty());
}

// Only files of ours go: a UID of ours and a PRODID of this program. A run
// killed midway left a file beside its place, which goes too.
TEST(IcsFolder, OtherFilesAreLeftAlone) {
  TempFolder folder;
  const std::string list = folder.Write("geb.kal", "17.05. Berta\r\n");
  const std::string calendar = folder.path + "/kalender";
  ASSERT_EQ(mkdir(calendar.c_str(), 0755), 0);
  const std::string foreign =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Phone//EN\r\nBEGIN:VEVENT\r\nUID:x@example.org\r\n"
      "DTSTAMP:20260101T000000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const auto event = [](const std::string& productId, const std::string& uid) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:" + productId + "\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Alt\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  // Each of these lacks something: the first is foreign throughout, the second has a UID of ours
  // but another PRODID, the third has both but its name does not end in .ics, and the last is no
  // calendar at all.
  const std::map<std::string, std::string> left = {
      {"fremd.ics", foreign},
      {"telefon.ics", event("-//Phone//Calendar//EN", "001-0123456789abcdef@tagesblick")},
      {"unsere.ics.txt", event("-//tagesblick//tagesblick 0.9.0//DE", "002-0123456789abcdef@tagesblick")},
      {"notizen.txt", "Hallo\n"},
  };
  TempFolder other;
  for (const auto& [name, bytes] : left) {
    std::ofstream(calendar + "/" + name, std::ios::binary) << bytes;
  }
  // The target is in another folder and is never created, so the link dangles throughout the test.
  ASSERT_EQ(symlink((other.path + "/fehlt.ics").c_str(), (calendar + "/verweis.ics").c_str()), 0);
  // Removed for its contents: the name is not the one its UID would give.
  std::ofstream(calendar + "/alt.ics", std::ios::binary)
      << event("-//tagesblick//tagesblick 0.9.0//DE", "003-0123456789abcdef@tagesblick");
  // Removed too, but not counted: the summary below reports 1 removed, which is alt.ics.
  std::ofstream(calendar + "/.tagesblick-Ab3xQ9", std::ios::binary) << "halb";
  SetOld(calendar);

  const Exported result = Export(list, calendar, kFirstRun);
  EXPECT_EQ(result.summary,
            list + ": 1 Eintrag als Kalender; " + calendar +
                ": 1 neu, 0 ge\u00e4ndert, 1 entfernt, 0 unver\u00e4ndert, 3 fremde Dateien belassen\n");
  std::map<std::string, std::string> after = Files(calendar);
  EXPECT_EQ(after.erase("verweis.ics"), 1U);
  // The four files left alone plus the one new event; the link was taken out of the map just
  // before. This also proves that alt.ics and the temporary file are gone.
  ASSERT_EQ(after.size(), left.size() + 1);
  for (const auto& [name, bytes] : left) {
    EXPECT_EQ(after[name], bytes) << name;
    EXPECT_EQ(ModificationTime(calendar + "/" + name), kOldTime) << name;
  }
  EXPECT_EQ(ModificationTime(calendar + "/verweis.ics"), kOldTime);
  struct stat status {};
  ASSERT_EQ(stat(calendar.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755U);  // a folder that was there keeps its mode
}

// Covers a path that is itself a regular file and a path that leads through one. Both end with
// status 1 and the same reason, and the file in the way keeps its contents.
TEST(IcsFolder, AFolderThatCannotBeWrittenIsNamed) {
  TempFolder folder;
  const std::string list = folder.Write("geb.kal", kList);
  const std::string file = folder.Write("datei", "x");
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {file, "tagesblick: " + file +
                 ": Fehler beim \u00d6ffnen des Verzeichnisses (ein Teil des Pfades ist kein Verzeichnis); "
                 "nichts geschrieben\n"},
      {file + "/kalender", "tagesblick: " + file +
                               "/kalender: Fehler beim \u00d6ffnen des Verzeichnisses (ein Teil des Pfades ist kein "
                               "Verzeichnis); nichts geschrieben\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Exported result = Export(list, c.path, kFirstRun);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.summary, c.line);
    EXPECT_EQ(result.calendar, "");
  }
  EXPECT_EQ(ReadWholeFile(file), "x");
}

// A write that fails leaves every file as it was (the old event or the new
// one, never a piece) and nothing beside them.
TEST(IcsFolder, AFailedWriteLeavesTheFilesAsTheyWere) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  // Run as a process of its own, like the limited run below, so that the file size limit cannot
  // affect the test program. The relative folder name resolves against the working folder passed
  // here.
  const auto first = RunTagesblick({"--ics=kalender", "--datum=01.01.2026"}, folder.path);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const std::map<std::string, std::string> before = Files(folder.path + "/kalender");
  // The first event to write is more than the 512 bytes allowed, the
  // message on standard error less.
  folder.Write("geb.kal",
               "03.01.1958 Anna\r\n; " + std::string(600, 'K') + "\r\n17.05. Bertha\r\n24.12. Heiligabend\r\n");
  // The shell sets the limit and then replaces itself with the program, which inherits it; "$0" is
  // the binary's path, the argument after the command text. Writing past the limit raises SIGXFSZ,
  // which ends a process by default, so the exit status 1 and the message expected below also show
  // that the program survives to report the error.
  const auto limited = testing::RunCommand(
      {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" --ics=kalender --datum=01.01.2026", TAGESBLICK_BINARY},
      folder.path);
  EXPECT_EQ(limited.exitStatus, 1);
  // The map is sorted by name and names begin with the day's number, so 3 January comes first. The
  // longer note does not alter the UID, so the name from the first run still applies.
  const std::string anna = before.begin()->first;  // the first event to write, Anna's
  ASSERT_TRUE(anna.starts_with("003-"));
  EXPECT_EQ(limited.err,
            "tagesblick: kalender/" + anna +
                ": Fehler beim Schreiben (Datei zu gro\u00df); jede Datei des Ordners h\u00e4lt ihren alten "
                "oder ihren neuen Termin\n");
  // Berta's file is still there though the new list no longer has her, and Bertha's was not made:
  // after the failed write nothing is added or removed.
  EXPECT_EQ(Files(folder.path + "/kalender"), before);
}

}  // namespace
}  // namespace tagesblick
