// --sortieren as a user runs it, and with the writer's system calls made to
// fail or killed one at a time by strace.
#include "driver/sort_mode.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/list_order_check.h"
#include "support/mode_runs.h"
#include "support/outside_tool.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ExpectSameTrace;
using testing::InProcessTrace;
using testing::kRunFolder;
using testing::LinesOutOfOrder;
using testing::ModeTrace;
using testing::ProcessResult;
using testing::ProgramTrace;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;
using testing::ToolMissing;

const std::string kShuffled =
    ";Geburtstage\r\n10.05.1960 Bernd\r\n; Blumen\r\n01.03.1970 Anna\r\n30.02. X\r\n29.02.1952 Schalttag\r\n"
    "32.04. Y\r\n00.03. Z\r\n03.01.1958 J\xFCrgen\r\n99.12.\r\n";
const std::string kSorted =
    ";Geburtstage\r\n03.01.1958 J\xFCrgen\r\n00.03. Z\r\n29.02.1952 Schalttag\r\n01.03.1970 Anna\r\n30.02. X\r\n"
    "32.04. Y\r\n10.05.1960 Bernd\r\n; Blumen\r\n99.12.\r\n";

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool HasStrace() { return access("/usr/bin/strace", X_OK) == 0; }

// The leak checker of a sanitized build cannot run under ptrace.
const std::vector<std::string> kTracedEnvironment{"ASAN_OPTIONS=detect_leaks=0"};

std::vector<std::string> UnderStrace(const std::vector<std::string>& options) {
  std::vector<std::string> command{"/usr/bin/strace", "-o", "/dev/null"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {TAGESBLICK_BINARY, "--sortieren"});
  return command;
}

TEST(SortMode, SortsTheListFileAndKeepsTheOldOne) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  const ProcessResult result = RunTagesblick({"--sortieren"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "geb.kal: 5 von 10 Zeilen umgestellt; die alte Fassung liegt in geb.kal.bak\n");
  EXPECT_EQ(ReadWholeFile(path), kSorted);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kShuffled);
  ASSERT_FALSE(LinesOutOfOrder(kShuffled, 2023).empty());
  EXPECT_EQ(LinesOutOfOrder(kSorted, 2023), std::vector<std::size_t>{});
  EXPECT_EQ(LinesOutOfOrder(kSorted, 2024), std::vector<std::size_t>{});
}

TEST(SortMode, ListInOrderIsNotWritten) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kSorted);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const ProcessResult result = RunTagesblick({"--sortieren", "--datei", "geb.kal"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "geb.kal: alle 10 Zeilen stehen schon in der Reihenfolge der Anzeige; nichts geschrieben\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(SortMode, StandardInputGoesSortedToStandardOutput) {
  for (const std::string& list : {kShuffled, kSorted}) {
    SCOPED_TRACE(list == kSorted ? "in order" : "shuffled");
    TempFolder folder;
    folder.Write("eingabe", list);
    const ProcessResult result =
        RunCommand({"/bin/sh", "-c", "exec \"$0\" --sortieren --datei - < eingabe", TAGESBLICK_BINARY}, folder.path);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, kSorted) << "written also when already in order";
    EXPECT_EQ(Names(folder.path), std::vector<std::string>{"eingabe"});
    EXPECT_EQ(ReadWholeFile(folder.path + "/eingabe"), list);
  }
}

// The entries of a listing of the whole year of 2026 over the list at
// `folder`, each as its text on its day, "15. 8 Neu Eins 36".
std::string ShownEntries(const TempFolder& folder) {
  const ProcessResult result = RunTagesblick({"--utf8", "--datum=02.07.2026", "182"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  std::istringstream lines(result.out);
  std::string shown;
  for (std::string line; std::getline(lines, line);) {
    // "   Samstag 15. 8.2026 Neu Eins 36": the entries after the date.
    const std::size_t year = line.find(".2026");
    if (year == std::string::npos || year + 6 >= line.size()) continue;
    std::string entries = line.substr(year + 6);
    if (entries.starts_with("KW")) entries.erase(0, std::min(entries.find(' '), entries.size() - 1) + 1);
    if (!entries.empty()) shown += line.substr(year - 5, 5) + " " + entries + "\n";
  }
  return shown;
}

// Lines added to a DOS list with `echo >>` end in LF alone and run into the
// line above; behind the end mark they are never shown.
TEST(SortMode, LinesAddedWithEchoBecomeEntriesOfTheirOwn) {
  const std::string added = "15.08.1990 Neu Eins\n20.09.1991 Neu Zwei\n";
  struct Case {
    const char* name;
    std::string list;
    std::string shownBefore;
    std::string err;
    std::string mended;
  };
  const Case cases[] = {
      {"after the last entry", "10.05.1960 Bernd\r\n" + added,
       "10. 5 Bernd 66\n15. 8 Neu Eins\u25d920.09.1991 Neu Zwei\u25d9 36\n",
       "geb.kal: 2 Zeilenenden zu CR LF berichtigt, alle 3 Zeilen stehen schon in der Reihenfolge der Anzeige; die "
       "alte "
       "Fassung liegt in geb.kal.bak\n",
       "10.05.1960 Bernd\r\n15.08.1990 Neu Eins\r\n20.09.1991 Neu Zwei\r\n"},
      {"after the end mark", "10.05.1960 Bernd\r\n99.12.\r\n" + added, "10. 5 Bernd 66\n",
       "geb.kal: 2 Zeilenenden zu CR LF berichtigt, 1 von 4 Zeilen umgestellt; die alte Fassung liegt in "
       "geb.kal.bak\n",
       "10.05.1960 Bernd\r\n15.08.1990 Neu Eins\r\n20.09.1991 Neu Zwei\r\n99.12.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", c.list);
    EXPECT_EQ(ShownEntries(folder), c.shownBefore);
    const ProcessResult result = RunTagesblick({"--sortieren"}, folder.path);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWholeFile(path), c.mended);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), c.list);
    EXPECT_EQ(ShownEntries(folder), "10. 5 Bernd 66\n15. 8 Neu Eins 36\n20. 9 Neu Zwei 35\n");
    const ProcessResult check = RunTagesblick({"--pruefen", "--datum=02.07.2026"}, folder.path);
    EXPECT_EQ(check.exitStatus, 0) << check.out;
  }
}

// The summary counts lines as an editor does, and an empty list says so.
TEST(SortMode, SummaryCountsTheLinesAnEditorShows) {
  struct Case {
    std::string list;
    std::string err;
  };
  const Case cases[] = {
      {"", "geb.kal: keine Zeile; nichts geschrieben\n"},
      {"01.01. A\n", "geb.kal: die 1 Zeile steht schon in der Reihenfolge der Anzeige; nichts geschrieben\n"},
      {"01.01. A\nB\rC\n02.01. D\n",
       "geb.kal: alle 3 Zeilen stehen schon in der Reihenfolge der Anzeige; nichts geschrieben\n"},
      {"01.01. A\r\n02.01. B\r\n\x1a"
       "03.01. C\r\n",
       "geb.kal: alle 3 Zeilen stehen schon in der Reihenfolge der Anzeige; nichts geschrieben\n"},
      {"02.01. B\n01.01. A\r\n",
       "geb.kal: 1 Zeilenende zu LF berichtigt, 1 von 2 Zeilen umgestellt; die alte Fassung "
       "liegt in geb.kal.bak\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    TempFolder folder;
    folder.Write("geb.kal", c.list);
    const ProcessResult result = RunTagesblick({"--sortieren"}, folder.path);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(SortMode, MissingListFails) {
  TempFolder folder;
  const ProcessResult result =
      RunTagesblick({"--sortieren", "--datei=fehlt.kal"}, folder.path, {"HOME=" + folder.path, "XDG_CONFIG_HOME="});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tagesblick: fehlt.kal: nicht zu lesen (nicht vorhanden)\n");
}

// The lock held through the whole run: the run is handed a short wait.
TEST(SortMode, ListLockedByAnotherProgramStaysAsItWas) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  const int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  SortSetup setup;
  setup.listFilePath = path;
  setup.lockWait = std::chrono::milliseconds{100};
  const ModeResult run = RunSort(setup);
  close(holder);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "tagesblick: " + path + ": nicht geschrieben (von einem anderen Programm gesperrt); " + path +
                             " ist unver\u00e4ndert\n");
  EXPECT_EQ(ReadWholeFile(path), kShuffled);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

// A listing's lock, held by flock(1) for a moment, is waited for.
TEST(SortMode, WaitsForALockHeldAMoment) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  if (access("/usr/bin/flock", X_OK) != 0) return ToolMissing("flock (util-linux)");
  const ProcessResult result = RunCommand(
      {"/bin/sh", "-c",
       "/usr/bin/flock -s geb.kal sh -c ': > gehalten; sleep 1' & until [ -e gehalten ]; do sleep 0.01; done; "
       "\"$0\" --sortieren; status=$?; wait; exit $status",
       TAGESBLICK_BINARY},
      folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(path), kSorted);
}

TEST(SortMode, WhatIsNoFileIsRefusedAtOnce) {
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder.path + "/geb.kal").c_str(), 0644), 0);
  const ProcessResult result = RunTagesblick({"--sortieren"}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "tagesblick: geb.kal: nicht geschrieben (eine benannte Pipe, keine Datei); geb.kal ist unver\u00e4ndert; "
            "einen Datenstrom sortiert tagesblick --sortieren "
            "--datei - < geb.kal\n");
}

TEST(SortMode, ListWithTwoNamesIsSplit) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  ASSERT_EQ(link(path.c_str(), (folder.path + "/montag.kal").c_str()), 0);
  const ProcessResult result = RunTagesblick({"--sortieren"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err,
            "geb.kal: 5 von 10 Zeilen umgestellt; die alte Fassung liegt in geb.kal.bak; die harte Verkn\u00fcpfung "
            "ist getrennt, 1 weiterer Name beh\u00e4lt die alte Fassung\n");
  EXPECT_EQ(ReadWholeFile(path), kSorted);
  EXPECT_EQ(ReadWholeFile(folder.path + "/montag.kal"), kShuffled);
}

TEST(SortMode, FileSizeLimitLeavesTheList) {
  TempFolder folder;
  std::string big = kShuffled;
  while (big.size() < 64 * 1024) big = "; Kommentar am Kopf der Liste\r\n" + big;
  const std::string path = folder.Write("geb.kal", big);
  // 16 blocks of 512 bytes: room for the message, not for the list.
  const ProcessResult result = RunCommand(
      {"/bin/sh", "-c", "ulimit -f 16 && trap '' XFSZ && exec \"$0\" --sortieren", TAGESBLICK_BINARY}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "tagesblick: geb.kal: nicht geschrieben (Datei zu gro\u00df); geb.kal ist unver\u00e4ndert\n");
  EXPECT_EQ(ReadWholeFile(path), big);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(SortMode, FolderThatMayNotBeWrittenLeavesTheList) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);
  std::vector<std::string> command{TAGESBLICK_BINARY, "--sortieren"};
  if (geteuid() == 0) {
    // File modes do not bind root: run as nobody.
    if (access("/usr/bin/setpriv", X_OK) != 0) {
      chmod(folder.path.c_str(), 0755);
      return ToolMissing("setpriv (util-linux), to drop root,");
    }
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ProcessResult result = RunCommand(command, folder.path);
  chmod(folder.path.c_str(), 0755);
  EXPECT_EQ(result.exitStatus, 1);
  // The folder refuses the new file, not the list itself.
  EXPECT_EQ(result.err,
            "tagesblick: geb.kal: nicht geschrieben (Verzeichnis .: keine Berechtigung); geb.kal ist "
            "unver\u00e4ndert\n");
  EXPECT_EQ(ReadWholeFile(path), kShuffled);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

// Another user's list in a folder this user may write: the owner cannot be
// kept, nor the group this user is not in, so the new list and the backup
// keep only the owner's bits of the old mode.
TEST(SortMode, RightsOfAnotherUsersListAreNotWidened) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the list to another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) return ToolMissing("setpriv (util-linux), to drop root,");
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  ASSERT_EQ(chmod(path.c_str(), 0646), 0);  // others may read and write it, the group only read it
  ASSERT_EQ(chown(folder.path.c_str(), 65534, 65534), 0);
  const ProcessResult result = RunCommand(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", TAGESBLICK_BINARY, "--sortieren"},
      folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  for (const std::string& file : {path, path + ".bak"}) {
    SCOPED_TRACE(file);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534U);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
  }
  EXPECT_EQ(ReadWholeFile(path), kSorted);
}

// A list its owner keeps read-only in a folder of hers is replaced as ever,
// under flock alone: a record lock for writing would need it open for
// writing.
TEST(SortMode, ReadOnlyListOfItsOwnerIsReplaced) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kShuffled);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::vector<std::string> command{TAGESBLICK_BINARY, "--sortieren"};
  if (geteuid() == 0) {
    // Root may open any file for writing: the owner is nobody.
    if (access("/usr/bin/setpriv", X_OK) != 0) return ToolMissing("setpriv (util-linux), to drop root,");
    ASSERT_EQ(chown(folder.path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ProcessResult result = RunCommand(command, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(path), kSorted);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444U);
}

// The system calls of one run, in order, each named with how often it was
// made before (strace counts `when` per system call).
struct Call {
  std::string name;
  int occurrence = 0;
  std::string line;
};

const std::string kOldBackup = "; die Sicherung vom letzten Mal\r\n";

// A folder with the shuffled list and a backup of an earlier run.
std::string ListWithBackup(const TempFolder& folder) {
  folder.Write("geb.kal.bak", kOldBackup);
  return folder.Write("geb.kal", kShuffled);
}

std::vector<Call> CallsOfARun(const std::string& options) {
  TempFolder folder;
  ListWithBackup(folder);
  const std::string trace = folder.path + "/trace";
  RunCommand(
      {"/bin/sh", "-c", "exec /usr/bin/strace -qq " + options + " -o trace \"$0\" --sortieren", TAGESBLICK_BINARY},
      folder.path, kTracedEnvironment);
  std::istringstream lines(ReadWholeFile(trace));
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) continue;
    const std::string name = line.substr(0, paren);
    calls.push_back({name, ++seen[name], line});
  }
  return calls;
}

bool Contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// A file this run makes: nameless while it is written.
bool OfANewFile(const Call& call) {
  return Contains(call.line, "(deleted)") || Contains(call.line, ".geb.kal.tagesblick-");
}

// Every write and every sync of the run refused in turn, and the renames
// and links: the list and the old backup stay as they were.
TEST(SortModeFaults, FailingSystemCallLeavesTheListAndTheOldBackup) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  const std::string full = "nicht geschrieben (kein Platz mehr auf dem Ger\u00e4t)";
  const std::string io = "nicht geschrieben (Ein-/Ausgabefehler)";
  std::vector<std::pair<std::string, std::string>> injections;
  std::size_t writes = 0;
  std::size_t syncs = 0;
  // The new list, the copy of the old bytes; their syncs and the folder's
  // after the rename.
  for (const Call& call : CallsOfARun("-y -e trace=write,fsync")) {
    if (call.name == "write" && OfANewFile(call)) {
      ++writes;
      injections.emplace_back("write:error=ENOSPC:when=" + std::to_string(call.occurrence), full);
    } else if (call.name == "fsync") {
      ++syncs;
      injections.emplace_back("fsync:error=ENOSPC:when=" + std::to_string(call.occurrence), full);
    }
  }
  ASSERT_EQ(writes, 2U);
  ASSERT_EQ(syncs, 3U);
  const struct {
    std::string injection;
    std::string message;
  } cases[] = {
      {"write:error=EIO:when=1", io},       {"linkat:error=EIO:when=1", io},  // the copy's name
      {"linkat:error=ENOSPC:when=2", full},                                   // the new list's name
      {"renameat2:error=EIO:when=1", io},                                     // the copy in the backup's place
      {"renameat:error=EIO:when=1", io},                                      // the new list in the list's place
  };
  for (const auto& c : cases) injections.emplace_back(c.injection, c.message);
  for (const auto& [injection, message] : injections) {
    SCOPED_TRACE(injection);
    TempFolder folder;
    const std::string path = ListWithBackup(folder);
    const ProcessResult result =
        RunCommand(UnderStrace({"-e", "inject=" + injection}), folder.path, kTracedEnvironment);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "tagesblick: geb.kal: " + message + "; geb.kal ist unver\u00e4ndert\n");
    EXPECT_EQ(ReadWholeFile(path), kShuffled);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), kOldBackup);
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
  }
}

// When the folder's sync fails and so does the rename that would undo the
// replacement, the message says that the new list is in place.
TEST(SortModeFaults, FailedUndoIsReportedAsItIs) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  TempFolder folder;
  const std::string path = ListWithBackup(folder);
  const ProcessResult result =
      RunCommand(UnderStrace({"-e", "inject=fsync:error=EIO:when=3", "-e", "inject=renameat:error=EIO:when=2"}),
                 folder.path, kTracedEnvironment);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "tagesblick: geb.kal: geschrieben, ob es so bleibt, ist ungewiss (Ein-/Ausgabefehler); die sortierte Liste "
            "steht schon an ihrem Platz, die alte Fassung liegt in geb.kal.bak\n");
  EXPECT_EQ(ReadWholeFile(path), kSorted);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kShuffled);
}

// Changed with the backup kept until the new list is in place and the
// temporary files made without a name: before, the backup was renamed into
// place first, under a fixed name.
TEST(SortModeFaults, WritesThenSyncsThenRenamesThenSyncsTheFolder) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  std::vector<std::string> order;
  for (const Call& call : CallsOfARun("-y -e trace=openat,write,fsync,linkat,renameat,renameat2,unlinkat")) {
    if (call.name == "openat" && Contains(call.line, "O_TMPFILE")) order.push_back("make");
    if (call.name == "write" && OfANewFile(call)) {
      order.push_back(Contains(call.line, "03.01.1958") ? "write new" : "write old");
    }
    if (call.name == "fsync") order.push_back(OfANewFile(call) ? "sync" : "sync folder");
    if (call.name == "linkat") order.push_back("name");
    if (call.name == "renameat2" && Contains(call.line, "RENAME_EXCHANGE")) order.push_back("exchange backup");
    if (call.name == "renameat" && Contains(call.line, "\"geb.kal\")")) order.push_back("replace list");
    if (call.name == "unlinkat") order.push_back("remove old backup");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"make", "write new", "sync", "make", "write old", "sync", "name", "name",
                                             "exchange backup", "replace list", "sync folder", "remove old backup"}));
}

// Where the file system has no nameless files, the run writes under random
// names instead, and leaves none.
TEST(SortModeFaults, WithoutNamelessFilesUnderRandomNames) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  std::vector<std::string> injections;
  for (const Call& call : CallsOfARun("-e trace=openat")) {
    if (Contains(call.line, "O_TMPFILE")) {
      injections.push_back("inject=openat:error=EOPNOTSUPP:when=" + std::to_string(call.occurrence));
    }
  }
  ASSERT_EQ(injections.size(), 2U);
  TempFolder folder;
  const std::string path = ListWithBackup(folder);
  const std::string trace = folder.path + "/../" + std::filesystem::path(folder.path).filename().string() + ".trace";
  const ProcessResult result =
      RunCommand(UnderStrace({"-o", trace, "-e", "trace=openat", "-e", injections[0], "-e", injections[1]}),
                 folder.path, kTracedEnvironment);
  const std::string calls = ReadWholeFile(trace);
  std::filesystem::remove(trace);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(calls.find("\".geb.kal.tagesblick-"), std::string::npos) << calls;
  EXPECT_NE(calls.find("O_CREAT|O_EXCL"), std::string::npos) << calls;
  EXPECT_EQ(ReadWholeFile(path), kSorted);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kShuffled);
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
}

// Another program changes the list while the run is paused right before it
// compares the list with what it read (at the second link, which names the
// new list): the run reads it again and the change is in the sorted list.
TEST(SortModeFaults, ChangeWhileTheRunPausesIsNotLost) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  const struct {
    const char* name;
    const char* change;
  } cases[] = {
      {"echo >>", "printf '04.01. Neu\\r\\n' >> geb.kal"},
      {"saved by rename", "{ cat geb.kal; printf '04.01. Neu\\r\\n'; } > geb.kal.swp && mv geb.kal.swp geb.kal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = ListWithBackup(folder);
    const ProcessResult result = RunCommand(
        {"/bin/sh", "-c",
         "/usr/bin/strace -o /dev/null -e inject=linkat:delay_enter=700000:when=2 \"$0\" --sortieren & sleep 0.3; " +
             std::string(c.change) + "; wait $!",
         TAGESBLICK_BINARY},
        folder.path, kTracedEnvironment);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string sorted = ReadWholeFile(path);
    EXPECT_NE(sorted.find("03.01.1958 J\xFCrgen\r\n04.01. Neu\r\n"), std::string::npos) << sorted;
    EXPECT_EQ(ReadWholeFile(path + ".bak"), kShuffled + "04.01. Neu\r\n");
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
  }
}

bool IsMemoryCall(const std::string& name) {
  return name == "mmap" || name == "munmap" || name == "mprotect" || name == "mremap" || name == "brk" ||
         name == "madvise";
}

TEST(SortModeFaults, KillAtAnyCallLeavesTheOldListOrTheNew) {
  if (!HasStrace()) return ToolMissing("strace (apt-get install strace)");
  const std::vector<Call> calls = CallsOfARun("");
  const auto lock = std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "flock"; });
  const auto replace = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
    return c.name == "renameat" && Contains(c.line, "\"geb.kal\")");
  });
  ASSERT_NE(lock, calls.end());
  ASSERT_NE(replace, calls.end());
  for (auto call = lock; call != calls.end() && call->name != "exit_group"; ++call) {
    const std::string injection = "inject=" + call->name + ":signal=KILL:when=" + std::to_string(call->occurrence);
    SCOPED_TRACE(injection + " at " + call->line);
    TempFolder folder;
    const std::string path = ListWithBackup(folder);
    const ProcessResult killed = RunCommand(UnderStrace({"-e", injection}), folder.path, kTracedEnvironment);
    EXPECT_NE(killed.exitStatus, 0);
    // How often memory is mapped varies from run to run under the address
    // sanitizer, so a kill counted by such a call may land before or after
    // the replace; either way the list is whole.
    if (IsMemoryCall(call->name)) {
      const std::string list = ReadWholeFile(path);
      EXPECT_TRUE(list == kShuffled || list == kSorted) << list;
    } else {
      EXPECT_EQ(ReadWholeFile(path), call <= replace ? kShuffled : kSorted);
    }
    // The next run clears what the killed one left and finishes the work.
    const ProcessResult next = RunTagesblick({"--sortieren"}, folder.path);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(ReadWholeFile(path), kSorted);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), kShuffled);
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
  }
}

// The mode run in-process, its list, input and output handed in, gives what
// the program gives on the command line: the same status, message, output
// and files.
TEST(RunSort, InProcessAsOnTheCommandLine) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Files files;
    std::string input;
    std::string list;  // as --datei names it
    Files filesAfter;
    std::string output;
  };
  const Case cases[] = {
      {"list file, shuffled",
       {{"geb.kal", kShuffled}},
       "",
       "ORDNER/geb.kal",
       {{"geb.kal", kSorted}, {"geb.kal.bak", kShuffled}},
       ""},
      {"list file, in order", {{"geb.kal", kSorted}}, "", "ORDNER/geb.kal", {{"geb.kal", kSorted}}, ""},
      {"standard input, shuffled", {}, kShuffled, "-", {}, kSorted},
      {"a folder, refused", {{"geb.kal/", ""}}, "", "ORDNER/geb.kal", {{"geb.kal/", ""}}, ""},
      {"no list", {}, "", "ORDNER/geb.kal", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeTrace want = ProgramTrace(c.files, c.input, {"--sortieren", "--datei", c.list});
    const ModeTrace got = InProcessTrace(c.files, c.input, [&c](const std::string& folder, const ModeStreams& streams) {
      SortSetup setup;
      setup.listFilePath = c.list == "-" ? c.list : folder + c.list.substr(std::string_view(kRunFolder).size());
      setup.streams = streams;
      return RunSort(setup);
    });
    ExpectSameTrace(got, want);
    EXPECT_EQ(got.files, c.filesAfter);
    EXPECT_EQ(got.output, c.output);
  }
}

}  // namespace
}  // namespace tagesblick
