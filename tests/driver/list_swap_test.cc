// Root's --sortieren on a list in another user's folder, while that user
// swaps the folder, or the list, for a symbolic link to a folder only root
// may read: strace pauses the run at a chosen call, and the other user's
// swap happens during the pause. Every file outside the list's own folder
// keeps its bytes, owner and mode.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::TempFolder;
using testing::ToolMissing;

constexpr uid_t kOtherUser = 65534;
const std::string kList = "02.01. B\n01.01. A\n";
const std::string kSorted = "01.01. A\n02.01. B\n";
const std::vector<std::string> kTracedEnvironment{"ASAN_OPTIONS=detect_leaks=0"};
const std::string kAsOtherUser = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";

struct FileState {
  std::string bytes;
  uid_t owner = 0;
  mode_t mode = 0;
  bool operator==(const FileState&) const = default;
};

// Every file below `folder`, by name, as it stands.
std::map<std::string, FileState> FilesIn(const std::string& folder) {
  std::map<std::string, FileState> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    files[entry.path().filename()] = {ReadWholeFile(entry.path()), status.st_uid, status.st_mode};
  }
  return files;
}

// In a folder of the other user, her folder `anna` with the list in it,
// and `geheim`, only root's, with files named as the list and its backup.
struct Scene {
  TempFolder top;
  std::string anna = top.path + "/anna";
  std::string secret = top.path + "/geheim";

  Scene() {
    chmod(top.path.c_str(), 0755);
    chown(top.path.c_str(), kOtherUser, kOtherUser);
    mkdir(anna.c_str(), 0755);
    chown(anna.c_str(), kOtherUser, kOtherUser);
    top.Write("anna/geb.kal", kList);
    chown((anna + "/geb.kal").c_str(), kOtherUser, kOtherUser);
    mkdir(secret.c_str(), 0700);
    top.Write("geheim/geb.kal", "root: nur f\xC3\xBCr root\n");
    top.Write("geheim/geb.kal.bak", "root: Sicherung\n");
    top.Write("geheim/config", "root: Einstellung\n");
    for (const char* name : {"geb.kal", "geb.kal.bak", "config"}) chmod((secret + "/" + name).c_str(), 0600);
  }
};

// The occurrence of `call` (strace's `when`) whose line holds `part`, in a
// run of root's sort on the scene.
int OccurrenceOf(const std::string& call, const std::string& part) {
  Scene scene;
  const std::string trace = scene.top.path + "/../" + std::filesystem::path(scene.top.path).filename().string() + ".t";
  RunCommand({"/usr/bin/strace", "-qq", "-o", trace, "-e", "trace=" + call, TAGESBLICK_BINARY, "--sortieren", "--datei",
              "anna/geb.kal"},
             scene.top.path, kTracedEnvironment);
  std::istringstream lines(ReadWholeFile(trace));
  std::filesystem::remove(trace);
  int occurrence = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(call + "(")) continue;
    ++occurrence;
    if (line.find(part) != std::string::npos) return occurrence;
  }
  return 0;
}

bool CanRun() {
  if (access("/usr/bin/strace", X_OK) != 0) return false;
  return access("/usr/bin/setpriv", X_OK) == 0;
}

TEST(ListSwap, SwapsDuringTheRunLeadNowhereElse) {
  if (geteuid() != 0) GTEST_SKIP() << "the run is root's, the swap another user's";
  if (!CanRun()) return ToolMissing("strace and setpriv (apt-get install strace util-linux)");
  const struct {
    const char* name;
    std::string call;  // paused at its entry, `when` times
    std::string part;  // in its traced line
    std::string swap;  // run as the other user during the pause
    int status;
  } cases[] = {
      // Under the lock, before the new list and the backup are named.
      {"the folder swapped", "linkat", "", "mv anna anna.alt && ln -s geheim anna", 0},
      // After the name was found a plain file, before it is opened.
      {"the list swapped", "openat", "\"geb.kal\"",
       "mv anna/geb.kal anna/alt.kal && ln -s ../geheim/geb.kal anna/geb.kal", 1},
      // After the comparison, before the backup's rename.
      {"the backup swapped", "renameat2", "", "ln -s ../geheim/geb.kal.bak anna/geb.kal.bak", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int when = OccurrenceOf(c.call, c.part);
    ASSERT_GT(when, 0);
    Scene scene;
    const auto secretBefore = FilesIn(scene.secret);
    const std::string script = "/usr/bin/strace -o /dev/null -e inject=" + c.call +
                               ":delay_enter=1500000:when=" + std::to_string(when) +
                               " \"$0\" --sortieren --datei anna/geb.kal 2> err & sleep 0.7; " + kAsOtherUser +
                               "sh -c '" + c.swap + "' && echo ok > swapped; wait $!; echo $? > status";
    RunCommand({"/bin/sh", "-c", script, TAGESBLICK_BINARY}, scene.top.path, kTracedEnvironment);
    EXPECT_EQ(ReadWholeFile(scene.top.path + "/swapped"), "ok\n");
    EXPECT_EQ(ReadWholeFile(scene.top.path + "/status"), std::to_string(c.status) + "\n")
        << ReadWholeFile(scene.top.path + "/err");
    EXPECT_EQ(FilesIn(scene.secret), secretBefore);
  }
}

// The run that was paused with the folder swapped finished its work in the
// folder it had opened, which the other user had renamed.
TEST(ListSwap, RenamedFolderIsTheOneWrittenIn) {
  if (geteuid() != 0) GTEST_SKIP() << "the run is root's, the swap another user's";
  if (!CanRun()) return ToolMissing("strace and setpriv (apt-get install strace util-linux)");
  Scene scene;
  const std::string script =
      "/usr/bin/strace -o /dev/null -e inject=linkat:delay_enter=1500000:when=1 \"$0\" "
      "--sortieren --datei anna/geb.kal & sleep 0.7; " +
      kAsOtherUser + "sh -c 'mv anna anna.alt && ln -s geheim anna'; wait";
  const ProcessResult result =
      RunCommand({"/bin/sh", "-c", script, TAGESBLICK_BINARY}, scene.top.path, kTracedEnvironment);
  EXPECT_EQ(ReadWholeFile(scene.top.path + "/anna.alt/geb.kal"), kSorted) << result.err;
  EXPECT_EQ(ReadWholeFile(scene.top.path + "/anna.alt/geb.kal.bak"), kList);
  struct stat status {};
  ASSERT_EQ(stat((scene.top.path + "/anna.alt/geb.kal").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kOtherUser) << "the owner kept";
}

}  // namespace
}  // namespace tagesblick
