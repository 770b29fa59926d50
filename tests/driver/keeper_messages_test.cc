// The keeper's modes meeting a list they cannot work on: one line each on
// standard error in the form "tagesblick: PATH: what happened (why); what
// stays", exit status 1, nothing on standard output, the list as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::TempFolder;

// The first two entries stand out of order, 10.05. before 01.03., so a sort has something to move,
// and a run that wrongly wrote the list would change its bytes.
const std::string kList = "10.05.1960 Bernd\r\n01.03.1970 Anna\r\n99.12.\r\n";
const std::string kNoListHint =
    "tagesblick: keine Liste in ./geb.kal oder ~/.config/tagesblick/geb.kal\n"
    "tagesblick: anlegen mit einem Editor oder mit tagesblick --vcard=KONTAKTE.vcf; mehr in man tagesblick\n";

// One run of the program and the whole of its standard error. Since err is compared for equality,
// a case without a list anywhere must also spell out the hint lines that follow the message.
struct KeeperCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const TempFolder&)> prepare;  // the folder before the run
  std::string err;
  std::string shell = {};  // run under sh with this before the program, when given
};

TEST(KeeperMessages, OneLineForEachFailure) {
  const auto nothing = [](const TempFolder&) {};
  // The name matches --datei=liste in the case that uses it. ASSERT_EQ leaves only this lambda
  // when mkdir fails; the test itself goes on with the run.
  const auto folderNamedLikeTheList = [](const TempFolder& folder) {
    ASSERT_EQ(mkdir((folder.path + "/liste").c_str(), 0755), 0);
  };
  const std::string unchanged = "; geb.kal ist unver\u00e4ndert\n";
  const KeeperCase cases[] = {
      {"--pruefen, no list anywhere",
       {"--pruefen"},
       nothing,
       "tagesblick: geb.kal: nicht zu lesen (nicht vorhanden)\n" + kNoListHint},
      {"--sortieren, no list anywhere",
       {"--sortieren"},
       nothing,
       "tagesblick: geb.kal: nicht zu lesen (nicht vorhanden)\n" + kNoListHint},
      {"--ics, no list anywhere",
       {"--ics"},
       nothing,
       "tagesblick: geb.kal: nicht zu lesen (nicht vorhanden); kein Kalender geschrieben\n" + kNoListHint},
      {"--datei names a file not there",
       {"--pruefen", "--datei=fehlt.kal"},
       nothing,
       "tagesblick: fehlt.kal: nicht zu lesen (nicht vorhanden)\n"},
      {"--datei in a folder not there",
       {"--sortieren", "--datei=fehlt/geb.kal"},
       nothing,
       "tagesblick: fehlt/geb.kal: nicht zu lesen (Verzeichnis fehlt nicht vorhanden)\n"},
      {"--datei names a folder",
       {"--ics", "--datei=liste"},
       folderNamedLikeTheList,
       "tagesblick: liste: nicht zu lesen (ein Verzeichnis); kein Kalender geschrieben\n"},
      {"file size limit",
       {"--sortieren"},
       [](const TempFolder& folder) {
         // The list must outgrow the limit set for this case. 'ulimit -f 16' counts blocks of 512
         // or 1024 bytes depending on the shell, so 8 or 16 KiB, both far below these 64 KiB. The
         // comment lines go in front, which leaves the entries out of order and the end mark last.
         // With XFSZ ignored, a write past the limit fails with an error the program can report
         // instead of killing it by signal.
         std::string big = kList;
         while (big.size() < 64 * 1024) big = "; Kommentar am Kopf der Liste\r\n" + big;
         folder.Write("geb.kal", big);
       },
       "tagesblick: geb.kal: nicht geschrieben (Datei zu gro\u00df)" + unchanged,
       "ulimit -f 16 && trap '' XFSZ &&"},
      // Moved up, the last line's CR would be read as part of a line end.
      {"a line that would read otherwise",
       {"--sortieren"},
       [](const TempFolder& folder) { folder.Write("geb.kal", "10.05. A\n01.03. B\r"); },
       "tagesblick: geb.kal: nicht umgestellt (umgestellt l\u00e4sen sich Zeilen anders)" + unchanged},
  };
  for (const KeeperCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    c.prepare(folder);
    // An empty string stands for "no geb.kal" and turns off the comparison after the run. A case
    // that prepared an empty geb.kal would therefore go unchecked.
    const std::string before =
        access((folder.path + "/geb.kal").c_str(), F_OK) == 0 ? ReadWholeFile(folder.path + "/geb.kal") : std::string();
    std::vector<std::string> command{TAGESBLICK_BINARY};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    // sh -c takes the word after the script as $0 and the rest as "$@", so the program's path and
    // its arguments need no quoting in the script. exec puts the program in the shell's place: it
    // inherits the limit and the ignored signal, and its exit status is the one seen. The
    // assignment drops the arguments added above, hence the second insert.
    if (!c.shell.empty()) command = {"/bin/sh", "-c", c.shell + " exec \"$0\" \"$@\"", TAGESBLICK_BINARY};
    if (!c.shell.empty()) command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    // HOME without a list of the user's own.
    const ProcessResult result = RunCommand(command, folder.path, {"HOME=" + folder.path, "XDG_CONFIG_HOME="});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    if (!before.empty()) {
      EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), before);
    }
  }
}

// Another program's lock: the check and the calendar read under a shared
// lock, the sort writes under an exclusive one.
TEST(KeeperMessages, ListLockedByAnotherProgram) {
  struct Case {
    std::vector<std::string> arguments;
    // The weakest lock that still gets in the way of the mode: a shared lock would let the two
    // readers through, but is enough to stop the sort's exclusive one.
    int lock;
    std::string err;
  };
  const Case cases[] = {
      {{"--pruefen"}, LOCK_EX, "tagesblick: geb.kal: nicht zu lesen (von einem anderen Programm gesperrt)\n"},
      {{"--ics"},
       LOCK_EX,
       "tagesblick: geb.kal: nicht zu lesen (von einem anderen Programm gesperrt); kein Kalender geschrieben\n"},
      {{"--sortieren"},
       LOCK_SH,
       "tagesblick: geb.kal: nicht geschrieben (von einem anderen Programm gesperrt); geb.kal ist "
       "unver\u00e4ndert\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", kList);
    // A descriptor opened for reading is enough for flock, even for LOCK_EX. It has to stay open
    // until the run has ended, as closing it gives up the lock.
    const int holder = open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, c.lock), 0);
    std::vector<std::string> command{TAGESBLICK_BINARY};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunCommand(command, folder.path);
    close(holder);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWholeFile(path), kList);
  }
}

}  // namespace
}  // namespace tagesblick
