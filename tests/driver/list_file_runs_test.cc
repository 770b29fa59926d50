// Whole runs of the built program over list files, output redirected.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "driver/listing.h"
#include "support/lock_holder.h"
#include "support/outside_tool.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::HeldLock;
using testing::LockHolder;
using testing::ProcessResult;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;
using testing::ToolMissing;

// The listing's error report goes to standard output, unlike the keeper modes' messages, and
// begins with a line break of its own.
const std::string kReportPrefix = "\r\n";

// Overwrites geb.kal in the folder, so one folder can serve several calls, and passes no --datei:
// the program finds the list as the one in its current folder.
ProcessResult ListIn(const TempFolder& folder, const std::string& listBytes, const std::string& date,
                     const std::string& span) {
  folder.Write("geb.kal", listBytes);
  return RunTagesblick({"--datum=" + date, span}, folder.path);
}

TEST(ListFileRuns, EntriesOnTheirDays) {
  struct Case {
    const char* name;
    std::string list;
    const char* date;
    const char* span;
    std::string out;
  };
  // In order of day and month, as the listing expects. The line starting with ';' has no date of
  // its own and is shown with the entry above it, number included: 2024 - 1974 gives "Anna 50
  // Kuchen backen 50". Namenstag has no year and so gets no number.
  const std::string list =
      "01.01.1950 Neujahrskind\r\n"
      "03.01. Namenstag\r\n"
      "10.04.1974 Anna\r\n"
      "; Kuchen backen\r\n"
      "30.12.2000 Bernd\r\n";
  // A span of 1 lists the day before to the day after, 3 lists seven days, and -1 only the day
  // that lies one ahead. The number after a name uses the year of the day shown, not of --datum:
  // from 31.12.2024, Bernd gets 2024 - 2000 = 24, while Neujahrskind on the next day gets 2025 -
  // 1950 = 75. Across New Year the entries needed stand at the list's end and at its top. Monday
  // 30.12.2024 already belongs to week 1 of 2025, hence KW1.
  const Case cases[] = {
      {"within one year", list, "10.04.2024", "1",
       "  Dienstag  9. 4.2024 \r\n"
       "  Mittwoch 10. 4.2024 Anna 50 Kuchen backen 50 \r\n"
       "Donnerstag 11. 4.2024 \r\n"},
      {"across New Year, entries on both sides", list, "31.12.2024", "1",
       "    Montag 30.12.2024 KW1 Bernd 24 \r\n"
       "  Dienstag 31.12.2024 \r\n"
       "  Mittwoch  1. 1.2025 Neujahrskind 75 \r\n"},
      {"starting in the previous year", list, "02.01.2025", "3",
       "    Montag 30.12.2024 KW1 Bernd 24 \r\n"
       "  Dienstag 31.12.2024 \r\n"
       "  Mittwoch  1. 1.2025 Neujahrskind 75 \r\n"
       "Donnerstag  2. 1.2025 \r\n"
       "   Freitag  3. 1.2025 Namenstag \r\n"
       "   Samstag  4. 1.2025 \r\n"
       "   Sonntag  5. 1.2025 \r\n"},
      {"empty file", "", "10.04.2024", "-1", "Donnerstag 11. 4.2024 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const ProcessResult result = ListIn(folder, c.list, c.date, c.span);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST(ListFileRuns, LastEntryIsShownWithoutSentinel) {
  TempFolder folder;
  // The list is a single line with neither a line end nor an end mark after it, so the end of the
  // file has to finish both the entry and the list.
  const ProcessResult result = ListIn(folder, "10.04.1974 Anna", "10.04.2024", "-0.6");
  EXPECT_EQ(result.exitStatus, 0);
  // -0.6 rounds to -1: the one line is tomorrow; the file ends quietly.
  EXPECT_EQ(result.out, "Donnerstag 11. 4.2024 \r\n");
  // One day earlier, -1 lands on 10 April, and the unfinished last line must appear in full.
  // Without this second run, a reader that dropped the line would pass.
  const ProcessResult today = ListIn(folder, "10.04.1974 Anna", "09.04.2024", "-1");
  EXPECT_EQ(today.exitStatus, 0);
  EXPECT_EQ(today.out, "  Mittwoch 10. 4.2024 Anna 50 \r\n");
}

// The blocks share one folder and depend on their order: "missing" needs it empty, and the next
// block then puts a folder in the list's place.
TEST(ListFileRuns, RefusedListFileEndsWithReport) {
  TempFolder folder;
  {
    SCOPED_TRACE("missing");
    // No list of the user's own either.
    const ProcessResult result =
        RunTagesblick({"--datum=10.04.2024"}, folder.path, {"HOME=" + folder.path, "XDG_CONFIG_HOME="});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, kReportPrefix + "Datei nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n");
  }
  {
    SCOPED_TRACE("a directory");
    ASSERT_EQ(mkdir((folder.path + "/geb.kal").c_str(), 0755), 0);
    const ProcessResult result = RunTagesblick({"--datum=10.04.2024"}, folder.path);
    EXPECT_EQ(result.exitStatus, 1);
    // rfind with start position 0 matches only at the very beginning, so this is a prefix check.
    // The address at the end is left out of the comparison.
    EXPECT_EQ(result.out.rfind(kReportPrefix + "Pfad-/Datei-Zugriffsfehler in Modul LISTE    an Adresse ", 0), 0u)
        << result.out;
  }
}

// A writer's lock, held through the whole wait: the run is handed a short
// one.
TEST(ListFileRuns, FileLockedByAnotherProgram) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", "10.04.1974 Anna\r\n");
  const int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  // flock ties a lock to the open file description, not to the process, so this one also stands in
  // the way of RunListing, which opens the list in this same process. A lock made with fcntl would
  // not.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  RunSetup setup;
  setup.numberText = "0";
  setup.today = {2024, 4, 10};
  setup.listFilePath = path;
  // Calling RunListing directly is what allows a wait of 50 ms here; the runs of the built program
  // get no such setting from these tests.
  setup.lockWait = std::chrono::milliseconds{50};
  TextConsole console;
  EXPECT_EQ(RunListing(setup, console), 1);
  EXPECT_EQ(console.output.View(),
            kReportPrefix + "Zugriff nicht gestattet in Modul LISTE    an Adresse 0003:0102\r\n");
  close(holder);
  // The same list is read once the lock is gone, which shows that the lock alone caused the
  // refusal.
  EXPECT_EQ(RunTagesblick({"--datum=10.04.2024"}, folder.path).exitStatus, 0);
}

// At a login that meets a scheduled import, the listing waits for the
// import's lock instead of failing; also for a program that locks with lockf.
TEST(ListFileRuns, WaitsForAWriterHoldingTheListAMoment) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", "10.04.1974 Anna\r\n");
  const LockHolder holder(path, HeldLock::kLockf, std::chrono::milliseconds{500});
  // Without a lock actually held, the run would have nothing to wait for and the time check below
  // would mean nothing.
  ASSERT_TRUE(holder.Holding());
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult result = RunTagesblick({"--datum=10.04.2024", "0"}, folder.path);
  // The lock is held for 500 ms, but part of that may pass before `started` is taken. The bound of
  // 300 ms leaves 200 ms for it and still shows that the run waited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds{300});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("Anna 50"), std::string::npos) << result.out;
}

TEST(ListFileRuns, FileWithoutReadPermission) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", "10.04.1974 Anna\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Another user needs search permission on the folder to reach the list at all. Without it the
  // run as nobody could be refused at the folder instead of at the list's own mode.
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  std::vector<std::string> command{TAGESBLICK_BINARY, "--datum=10.04.2024"};
  if (geteuid() == 0) {
    // File modes do not bind root: run as nobody.
    if (access("/usr/bin/setpriv", X_OK) != 0) return ToolMissing("setpriv (util-linux), to drop root,");
    // setpriv changes the ids and then runs the rest of the line, so it has to come first.
    // Clearing the supplementary groups keeps root's groups from granting access.
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ProcessResult result = RunCommand(command, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kReportPrefix + "Pfad-/Datei-Zugriffsfehler in Modul LISTE    an Adresse 0003:0101\r\n");
}

TEST(ListFileRuns, LongLineCostsNoMemory) {
#ifdef TAGESBLICK_SANITIZED
  // A sanitizer's own bookkeeping would swamp the difference measured here.
  GTEST_SKIP() << "memory is measured on the plain build";
#else
  TempFolder sample;
  sample.Write("geb.kal", testing::ReadWholeFile(TAGESBLICK_SOURCE_DIR "/examples/geb.kal"));
  // The baseline: what the program needs for an ordinary small list, so that the limit below
  // covers only the extra cost of the long line.
  const ProcessResult small = RunTagesblick({"--datum=10.04.2024"}, sample.path);
  ASSERT_EQ(small.exitStatus, 0);

  // Written in pieces: a forked child counts the test program's resident
  // memory at the fork in its own peak, so the test must not hold 64 MiB.
  TempFolder huge;
  {
    // One entry whose text is 64 pieces of 1 MiB. The enclosing block closes the stream, and so
    // flushes it, before the program reads the file.
    std::ofstream file(huge.path + "/geb.kal", std::ios::binary);
    file << "10.04.1974 ";
    const std::string piece(1u << 20, 'x');
    for (int i = 0; i < 64; ++i) file << piece;
    file << "\r\n";
  }
  const ProcessResult big = RunTagesblick({"--datum=10.04.2024"}, huge.path);
  ASSERT_EQ(big.exitStatus, 0);
  // Of the 64 MiB of text only the first 40 characters are shown, and the number still follows
  // them.
  EXPECT_NE(big.out.find("  Mittwoch 10. 4.2024 " + std::string(40, 'x') + " 50 \r\n"), std::string::npos);
  // The allowance is 4096 KiB, a sixteenth of the line's length, so a program that kept the whole
  // line in memory would fail.
  EXPECT_LE(big.peakResidentKiB, small.peakResidentKiB + 4096)
      << "sample " << small.peakResidentKiB << " KiB, long line " << big.peakResidentKiB << " KiB";
#endif
}

TEST(ListFileRuns, ChosenListFile) {
  TempFolder folder;
  ASSERT_EQ(mkdir((folder.path + "/sub").c_str(), 0755), 0);
  const std::string path = folder.Write("sub/liste.txt", "10.04.1974 Anna\r\n");
  const std::string annasDay = "  Mittwoch 10. 4.2024 Anna 50 \r\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  };
  // The option is taken both as one word with '=' and as two words, with a relative and an
  // absolute path. The failures differ in what is wrong: a missing folder on the way gives "Pfad
  // nicht gefunden", a missing file in an existing folder "Datei nicht gefunden", and a folder
  // given as the list an access error.
  const Case cases[] = {
      {{"--datei=sub/liste.txt"}, 0, annasDay},
      {{"--datei", path}, 0, annasDay},
      {{"--datei=fehlt/liste.txt"},
       1,
       kReportPrefix + "Pfad nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n"},
      {{"--datei=sub/fehlt.txt"}, 1, kReportPrefix + "Datei nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n"},
      {{"--datei=sub"}, 1, kReportPrefix + "Pfad-/Datei-Zugriffsfehler in Modul LISTE    an Adresse 0003:0101\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> arguments = c.arguments;
    // From 9 April, -1 leaves just the line of 10 April, so the cases that succeed can share one
    // expected output.
    arguments.insert(arguments.end(), {"--datum=09.04.2024", "-1"});
    const ProcessResult result = RunTagesblick(arguments, folder.path);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, c.out);
  }
}

// Its 29 February is shown on 1 March in common years: a hint, not a problem.
TEST(CheckMode, SampleFileHasNoProblem) {
  const ProcessResult result =
      RunTagesblick({"--pruefen", "--datum=01.01.2024", "--datei=" TAGESBLICK_SOURCE_DIR "/examples/geb.kal"}, ".");
  EXPECT_EQ(result.exitStatus, 0);
  // The line number 8 and the 24 lines are those of examples/geb.kal; an edit to the sample has to
  // be followed here. A hint alone leaves the exit status at 0.
  EXPECT_EQ(result.out, TAGESBLICK_SOURCE_DIR
            "/examples/geb.kal:8: Hinweis: 29.02. gibt es nur in Schaltjahren; in anderen Jahren erscheint er am "
            "1.3.\n" TAGESBLICK_SOURCE_DIR "/examples/geb.kal: 24 Zeilen, keine Probleme, 1 Hinweis\n");
}

TEST(CheckMode, NamesMistakesByLine) {
  TempFolder folder;
  folder.Write("geb.kal", "10.05.1960 A\r\n01.03.1970 B\r\n31.04.1960 C\r\n");
  const ProcessResult result = RunTagesblick({"--pruefen", "--datum=01.01.2025"}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "geb.kal:2: Problem: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "geb.kal:3: Problem: 31.04. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "geb.kal:3: Problem: 31.04. gibt es nicht; nach dem Umstellen erschiene der Eintrag am 1.5.\n"
            "geb.kal: 3 Zeilen, 3 Probleme\n");
  // Findings go to standard output, but a list that cannot be read is reported on standard error
  // alone. The exit status is 1 for both, so only the stream tells them apart.
  const ProcessResult missing = RunTagesblick({"--pruefen", "--datei=fehlt.kal"}, folder.path);
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tagesblick: fehlt.kal: nicht zu lesen (nicht vorhanden)\n");
}

}  // namespace
}  // namespace tagesblick
