/*
 * Runs the list rewriting on real files, each test in a TempFolder of its own, and then compares
 * the list, its ".bak" copy and the names left in the folder. The rewrite hands the old bytes to a
 * change callback, which returns the new bytes, or nullopt for nothing to write. A refusal arrives
 * as a thrown Failure; FailureOf turns it into a value so that its number and place can be
 * compared. Other programs are played by a LockHolder, or by code that touches the list from
 * inside a callback, which puts the interference at a known point of the run.
 */
#include "keeping/list_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lock_holder.h"
#include "support/outside_tool.h"
#include "support/process.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

using testing::HeldLock;
using testing::LockHolder;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::TempFolder;
using testing::ToolMissing;

// A lock held through a whole run is waited for this long, not 10 seconds.
constexpr std::chrono::milliseconds kShortWait{150};

// The same two lines, out of order and in order. Both strings are 20 bytes long, so old and new
// are told apart by content and never by size.
const std::string kOld = "02.01. B\r\n01.01. A\r\n";
const std::string kNew = "01.01. A\r\n02.01. B\r\n";

// directory_iterator promises no order, hence the sort; expected lists must be written in byte
// order, with dot names before "geb.kal". Hidden files are included, so a forgotten temporary file
// makes a comparison fail.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The expectation does not stop the callback, but it fails the test if the bytes are not kOld. In
// tests that expect a refusal it thus also catches a change that was called with an empty list.
std::optional<std::string> ToNew(std::string_view oldBytes) {
  EXPECT_EQ(oldBytes, kOld);
  return kNew;
}

// The failure RewriteListFile throws, or none.
std::optional<Failure> FailureOf(const std::string& path,
                                 const std::function<std::optional<std::string>(std::string_view)>& change,
                                 const RewriteOptions& options = {}) {
  // Only a Failure is turned into a value. Any other exception leaves this function and fails the
  // test that called it.
  try {
    RewriteListFile(path, change, options);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(RewriteListFile, ReplacesTheListAndKeepsTheOldBytesBeside) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  // Set explicitly, so that the comparison below does not depend on the umask the tests run under.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const ListRewrite rewrite = RewriteListFile(path, ToNew);
  EXPECT_TRUE(rewrite.written);
  EXPECT_FALSE(rewrite.created);
  EXPECT_EQ(rewrite.backupPath, path + ".bak");
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kOld);
  for (const std::string& file : {path, path + ".bak"}) {
    struct stat status {};
    // The mask 07777 takes in the set-id and sticky bits too, so an extra one on the list or the
    // backup would show.
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U) << file;
  }
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"})) << "no temporary file left";
}

TEST(RewriteListFile, NothingToWriteLeavesTheFileAndItsTime) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  // Access and modification time are put at a second far in the past. Had the list been written
  // again, its modification time would have jumped to the present.
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const ListRewrite rewrite =
      RewriteListFile(path, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_FALSE(rewrite.written);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(RewriteListFile, SymbolicLinkStaysALink) {
  TempFolder folder;
  ASSERT_EQ(mkdir((folder.path + "/daten").c_str(), 0755), 0);
  const std::string target = folder.Write("daten/geb.kal", kOld);
  const std::string link = folder.path + "/geb.kal";
  // A relative target is resolved from the folder the link is in, not from the working directory,
  // so this leads to daten/geb.kal below the test's folder.
  ASSERT_EQ(symlink("daten/geb.kal", link.c_str()), 0);
  const ListRewrite rewrite = RewriteListFile(link, ToNew);
  struct stat status {};
  // lstat looks at the link itself; stat would follow it and report a regular file even with the
  // link intact.
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadWholeFile(target), kNew);
  // The backup belongs beside the file the link leads to, not beside the link.
  EXPECT_EQ(rewrite.backupPath, folder.path + "/daten/geb.kal.bak");
  EXPECT_EQ(ReadWholeFile(rewrite.backupPath), kOld);
  EXPECT_EQ(Names(folder.path + "/daten"), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
}

// Changed with the temporary files made without a name, or under a random
// one: the fixed names of earlier versions go as well.
TEST(RewriteListFile, RemovesWhatAKilledRunLeft) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  for (const char* left : {".geb.kal.tagesblick-neu", ".geb.kal.tagesblick-bak", ".geb.kal.tagesblick-Qx7Zp2"}) {
    folder.Write(left, "halb");
  }
  folder.Write(".geb.kal.tagesblick-notiz.txt", "fremd");  // not a name this program makes
  // Has the same ending as a name removed above but belongs to another list, so the cleaning has
  // to match the list's name as well as the ending.
  folder.Write(".andere.kal.tagesblick-Qx7Zp2", "fremd");
  // The change writes nothing, which shows that the cleaning does not depend on a new list being
  // put in place.
  RewriteListFile(path, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_EQ(Names(folder.path),
            (std::vector<std::string>{".andere.kal.tagesblick-Qx7Zp2", ".geb.kal.tagesblick-notiz.txt", "geb.kal"}));
}

// Another user who keeps a fixed temporary name taken cannot stop a run.
TEST(RewriteListFile, NamesTakenBeforeDoNotStopIt) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  for (const char* taken : {".geb.kal.tagesblick-neu", ".geb.kal.tagesblick-bak"}) {
    // Directories cannot be opened for writing or removed with unlink, so the run succeeds only if
    // it can do without these two names.
    ASSERT_EQ(mkdir((folder.path + "/" + taken).c_str(), 0755), 0);
  }
  RewriteListFile(path, ToNew);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kOld);
}

TEST(RewriteListFile, ListLockedByAnotherProgramIsNotWritten) {
  // On Linux flock locks and record locks (lockf, fcntl) do not see each other on a local file, so
  // a writer that checked one kind would miss the other. Two of the cases are shared locks, which
  // must keep a writer out just as an exclusive one does.
  const struct {
    const char* name;
    HeldLock lock;
  } cases[] = {
      {"a listing's flock", HeldLock::kFlockShared},
      {"a lockf program", HeldLock::kLockf},
      {"a reader's fcntl lock", HeldLock::kFcntlRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", kOld);
    LockHolder holder(path, c.lock);
    ASSERT_TRUE(holder.Holding());
    // Staying false shows that the lock comes first: the change is not asked for new bytes while
    // another program holds the list.
    bool called = false;
    const auto started = std::chrono::steady_clock::now();
    const std::optional<Failure> failure = FailureOf(
        path,
        [&called](std::string_view) -> std::optional<std::string> {
          called = true;
          return kNew;
        },
        RewriteOptions{.lockWait = kShortWait});
    EXPECT_GE(std::chrono::steady_clock::now() - started, kShortWait) << "waited for the lock";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, ErrorNumber::kPermissionDenied);
    EXPECT_EQ(failure->place, FailurePlace::kLockListForWrite);
    EXPECT_FALSE(called);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
  }
}

TEST(RewriteListFile, LockGivenUpWhileWaitingIsTaken) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  LockHolder holder(path, HeldLock::kLockf, std::chrono::milliseconds{200});
  ASSERT_TRUE(holder.Holding());
  // The wait is far longer than the holder's 200 ms, so a slow machine does not fail the test.
  // kShortWait, at 150 ms, would run out before the lock was free.
  RewriteListFile(path, ToNew, RewriteOptions{.lockWait = std::chrono::seconds{5}});
  EXPECT_EQ(ReadWholeFile(path), kNew);
}

// While the writer holds its lock, programs of every kind are kept out.
TEST(RewriteListFile, HeldLockKeepsOtherProgramsOut) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  RewriteListFile(path, [&path](std::string_view) -> std::optional<std::string> {
    // The probes run in the writer's own process, through a second open of the list. Traditional
    // record locks do not conflict within one process, so the lockf and fcntl checks hold only if
    // the writer's record lock is owned by something else, such as its open file description.
    const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(other, 0);
    // LOCK_NB is needed: the writer waits for this callback to return, so a blocking request here
    // would never end.
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), -1) << "a listing";
    EXPECT_EQ(lockf(other, F_TEST, 0), -1) << "a lockf program";
    // The zeroed start and length, counted from SEEK_SET, mean the whole file however long it
    // grows. The word struct is needed because flock is also the name of a function.
    struct flock record {};
    record.l_type = F_RDLCK;
    record.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(other, F_SETLK, &record), -1) << "a reader that locks with fcntl";
    close(other);
    return kNew;
  });
  EXPECT_EQ(ReadWholeFile(path), kNew);
}

TEST(RewriteListFile, FailingChangeLeavesTheList) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  // The thrown Failure has to come through the rewrite unchanged and leave neither a backup nor a
  // temporary file behind.
  const std::optional<Failure> failure = FailureOf(path, [](std::string_view) -> std::optional<std::string> {
    throw Failure{ErrorNumber::kIllegalFunctionCall, FailurePlace::kMoveListLines};
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->place, FailurePlace::kMoveListLines);
  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(RewriteListFile, MissingListIsCreatedOnlyWhenAskedFor) {
  TempFolder folder;
  // Two levels of folders are missing, not just the file. Without createIfMissing that gives
  // kPathNotFound, and ToNew's own expectation would fail if it were called.
  const std::string path = folder.path + "/neu/tief/geb.kal";
  const std::optional<Failure> missing = FailureOf(path, ToNew);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->number, ErrorNumber::kPathNotFound);

  // Any text but the empty one serves here: it tells a change called with no bytes from one that
  // was not called.
  std::string given = "unset";
  const ListRewrite rewrite = RewriteListFile(
      path,
      [&given](std::string_view oldBytes) -> std::optional<std::string> {
        given = oldBytes;
        return kNew;
      },
      RewriteOptions{.createIfMissing = true});
  EXPECT_EQ(given, "");
  EXPECT_TRUE(rewrite.written);
  EXPECT_TRUE(rewrite.created);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  // There were no old bytes to keep, so no backup is made.
  EXPECT_EQ(Names(folder.path + "/neu/tief"), std::vector<std::string>{"geb.kal"});
  struct stat status {};
  ASSERT_EQ(stat((folder.path + "/neu").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U) << "a folder made for the user's own list";
}

TEST(RewriteListFile, DanglingLinkIsNoPlaceForANewList) {
  TempFolder folder;
  const std::string link = folder.path + "/geb.kal";
  ASSERT_EQ(symlink("nirgends/geb.kal", link.c_str()), 0);
  // Even with createIfMissing the link's missing target is not made. The name left in the folder
  // is the link itself, and no "nirgends" folder has appeared beside it.
  const std::optional<Failure> failure = FailureOf(link, ToNew, RewriteOptions{.createIfMissing = true});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number, ErrorNumber::kFileNotFound);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

// The list as another program changes it while the new one is written:
// by appending, as `echo >>` does, or by renaming a new file over it, as an
// editor saves.
void AppendLine(const std::string& path) {
  // Appending changes the very file the writer has read. The ASSERT macros return from this helper
  // only, so the calling test goes on after a failure here.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "03.01. C\r\n", 10), 10);
  close(fd);
}

// Puts a different file under the list's name, while a descriptor opened earlier still leads to
// the old one. A writer that looked only at its open file would miss this change, so it is tried
// beside AppendLine.
void SaveByRename(const std::string& path) {
  const std::string saved = ReadWholeFile(path) + "03.01. C\r\n";
  const std::string swap = path + ".swp";
  const int fd = open(swap.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, saved.data(), saved.size()), static_cast<ssize_t>(saved.size()));
  close(fd);
  ASSERT_EQ(rename(swap.c_str(), path.c_str()), 0);
}

// A change whose new bytes are the old ones with a line of its own at the
// end; `meanwhile` runs while they are written, the first `times` times.
struct AddingChange {
  // Filled by the reading callback and used by the writing one. After a retry it holds the bytes
  // of the latest reading, and `calls` tells how many readings there were.
  std::string old;
  int calls = 0;
};

ListRewrite RewriteAdding(const std::string& path, AddingChange& adding, const std::function<void()>& meanwhile,
                          int times) {
  // Lives outside the callbacks, so it counts across retries. With `times` 1 the first writing
  // sees 0 < 1 and runs `meanwhile`; the second sees 1 < 1 and is left in peace.
  int written = 0;
  return RewriteListFileInPieces(
      path,
      [&adding](std::string oldBytes) {
        adding.old = std::move(oldBytes);
        ++adding.calls;
        return true;
      },
      [&](const std::function<void(std::string_view)>& put) {
        // `meanwhile` runs between two pieces: the old bytes have been read by then, but the new
        // list is not yet complete.
        put(adding.old);
        if (written++ < times) meanwhile();
        put("09.09. Neu\r\n");
      });
}

TEST(RewriteListFile, ChangeMadeWhileWritingIsNotLost) {
  const struct {
    const char* name;
    void (*change)(const std::string&);
  } cases[] = {{"appended", AppendLine}, {"saved by rename", SaveByRename}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", kOld);
    // An older backup is there from the start, so the check below shows that it is replaced by the
    // bytes of the second reading, not those of the first.
    folder.Write("geb.kal.bak", "alte Sicherung\r\n");
    AddingChange adding;
    RewriteAdding(
        path, adding, [&] { c.change(path); }, 1);
    EXPECT_EQ(adding.calls, 2) << "read again";
    // The first attempt would have given kOld and the 09.09. line, without the other program's
    // 03.01. line. The second reading has that line, so both additions are in the result, and the
    // writer's own line is there just once.
    EXPECT_EQ(ReadWholeFile(path), kOld + "03.01. C\r\n09.09. Neu\r\n");
    EXPECT_EQ(ReadWholeFile(path + ".bak"), kOld + "03.01. C\r\n");
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
  }
}

TEST(RewriteListFile, ListChangedEveryTimeIsLeftToTheOtherProgram) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  folder.Write("geb.kal.bak", "alte Sicherung\r\n");
  AddingChange adding;
  std::optional<Failure> failure;
  try {
    // 100 stands for every attempt. It must stay above kMostListChanges, or the last attempt would
    // go undisturbed and succeed.
    RewriteAdding(
        path, adding, [&] { AppendLine(path); }, 100);
  } catch (const Failure& thrown) {
    failure = thrown;
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->place, FailurePlace::kListChangedMeanwhile);
  EXPECT_EQ(adding.calls, kMostListChanges + 1);
  std::string left = kOld;
  // Each attempt let one line be appended, and there are kMostListChanges + 1 attempts, hence the
  // <=. No 09.09. line may be among them, as no attempt of the writer's got through.
  for (int change = 0; change <= kMostListChanges; ++change) left += "03.01. C\r\n";
  EXPECT_EQ(ReadWholeFile(path), left);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "alte Sicherung\r\n");
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
}

TEST(RewriteListFile, OldBackupGoesOnlyWithTheNewListInPlace) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  folder.Write("geb.kal.bak", "alte Sicherung\r\n");
  EXPECT_FALSE(FailureOf(path, [](std::string_view) -> std::optional<std::string> { return std::nullopt; }));
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "alte Sicherung\r\n") << "nothing written, nothing kept";
  RewriteListFile(path, ToNew);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kOld);
}

TEST(RewriteListFile, HardLinkIsSplit) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  const std::string snapshot = folder.path + "/sicherung-montag";
  // Gives one file two names. The rewrite puts a new file under the list's name, so the snapshot
  // goes on leading to the old bytes, and `otherNames` counts the names besides the list's own: 2
  // - 1 = 1.
  ASSERT_EQ(link(path.c_str(), snapshot.c_str()), 0);
  const ListRewrite rewrite = RewriteListFile(path, ToNew);
  EXPECT_EQ(rewrite.otherNames, 1U);
  EXPECT_EQ(SplitLinkText(rewrite),
            "; die harte Verkn\u00fcpfung ist getrennt, 1 weiterer Name beh\u00e4lt die alte Fassung");
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ReadWholeFile(snapshot), kOld);
}

TEST(RewriteListFile, WhatIsNoFileIsRefusedAtOnce) {
  TempFolder folder;
  const std::string fifo = folder.path + "/fifo.kal";
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a run that simply opened the path would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string directory = folder.path + "/ordner.kal";
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  const struct {
    std::string path;
    std::string_view reason;
  } cases[] = {
      {fifo, "eine benannte Pipe, keine Datei"},
      {directory, "ein Verzeichnis, keine Datei"},
      {"/dev/null", "eine Ger\u00e4tedatei, keine gew\u00f6hnliche Datei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // createIfMissing is set to show that it does not let a path taken by something else pass as a
    // missing list.
    const std::optional<Failure> failure = FailureOf(c.path, ToNew, RewriteOptions{.createIfMissing = true});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->place, FailurePlace::kListNotAFile);
    EXPECT_EQ(failure->reason, c.reason);
  }
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"fifo.kal", "ordner.kal"}));
}

// A link that another user may point anywhere does not lead root's run
// there, whether or not the file it names exists, nor a link of hers among
// the list's folders.
TEST(RewriteListFile, LinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  TempFolder folder;
  ASSERT_EQ(mkdir((folder.path + "/nur-root").c_str(), 0700), 0);
  const std::string config = folder.Write("nur-root/config", kOld);
  // The first target exists and the second does not, so both following the link to a file and
  // creating one through it are tried.
  for (const char* target : {"nur-root/config", "nur-root/neu"}) {
    SCOPED_TRACE(target);
    const std::string link = folder.path + "/geb.kal";
    // The first time round there is no link yet, so the result is not looked at.
    unlink(link.c_str());
    ASSERT_EQ(symlink(target, link.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away root's file
    // instead.
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    const std::optional<Failure> failure = FailureOf(link, ToNew, RewriteOptions{.createIfMissing = true});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->place, FailurePlace::kUntrustedListLink);
    EXPECT_EQ(ReadWholeFile(config), kOld);
    EXPECT_EQ(Names(folder.path + "/nur-root"), std::vector<std::string>{"config"});
  }  // A folder on the way that is another user's link, to a folder of root's.
  const std::string folderLink = folder.path + "/daten";
  ASSERT_EQ(symlink("nur-root", folderLink.c_str()), 0);
  ASSERT_EQ(lchown(folderLink.c_str(), 65534, 65534), 0);
  // Here the last part of the path is a regular file of root's, and only the folder before it is a
  // foreign link. Checking the last name alone would let this through.
  const std::optional<Failure> failure = FailureOf(folderLink + "/config", ToNew);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->place, FailurePlace::kUntrustedListLink);
  EXPECT_EQ(ReadWholeFile(config), kOld);
  EXPECT_EQ(Names(folder.path + "/nur-root"), std::vector<std::string>{"config"});
  // Root's own link to the same folder leads there.
  ASSERT_EQ(lchown(folderLink.c_str(), 0, 0), 0);
  RewriteListFile(folderLink + "/config", ToNew);
  EXPECT_EQ(ReadWholeFile(config), kNew);
}

TEST(RewriteListFile, ListMadeMeanwhileByAnotherRunIsMergedInto) {
  TempFolder folder;
  const std::string path = folder.path + "/geb.kal";
  std::vector<std::string> given;
  const ListRewrite rewrite = RewriteListFile(
      path,
      [&](std::string_view oldBytes) -> std::optional<std::string> {
        given.emplace_back(oldBytes);
        // The list appears after the change was told there was none. The run must notice this
        // before putting its own in place and ask again, so the second call gets the other run's
        // line and adds to it.
        if (given.size() == 1) folder.Write("geb.kal", "01.01. Andere\n");  // the other run's new list
        return std::string(oldBytes) + "02.01. Meine\n";
      },
      RewriteOptions{.createIfMissing = true});
  EXPECT_EQ(given, (std::vector<std::string>{"", "01.01. Andere\n"}));
  // By the end the list was the other run's, so this run changed a list and did not create one.
  EXPECT_FALSE(rewrite.created);
  EXPECT_EQ(ReadWholeFile(path), "01.01. Andere\n02.01. Meine\n");
}

TEST(RewriteListFile, FoldersMadeForAFailedListGoAgain) {
  TempFolder folder;
  const std::string path = folder.path + "/neu/tief/geb.kal";
  const std::optional<Failure> failure = FailureOf(
      path,
      [](std::string_view) -> std::optional<std::string> {
        throw Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory};
      },
      RewriteOptions{.createIfMissing = true});
  ASSERT_TRUE(failure);
  // Both "neu" and "tief" have to be gone, not only the innermost folder.
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{});
}

// The rights of the old list on the new one and on the backup: mode, an ACL
// entry for another user (whose mask the group bits of the mode are) and a
// user's attribute.
TEST(RewriteListFile, RightsAreKeptOnListAndBackup) {
  if (access("/usr/bin/setfacl", X_OK) != 0 || access("/usr/bin/setfattr", X_OK) != 0) {
    return ToolMissing("setfacl and setfattr (apt-get install acl attr)");
  }
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // setfacl recalculates the mask, so the mode goes from 0600 to 0660 although the owning group
  // itself gains nothing. Copying the mode alone would lose that difference, so the ACL is
  // compared as well.
  ASSERT_EQ(RunCommand({"/usr/bin/setfacl", "-m", "u:daemon:rw", path}, folder.path).exitStatus, 0);
  ASSERT_EQ(RunCommand({"/usr/bin/setfattr", "-n", "user.herkunft", "-v", "telefon", path}, folder.path).exitStatus, 0);
  // Only root can give a file away. Run by anyone else, the owner checks below compare the user's
  // own ids.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // -c leaves out the header, which names the file and its owner. Without it the output for the
  // list and for the backup can be compared as plain text.
  const std::string acl = RunCommand({"/usr/bin/getfacl", "-cp", path}, folder.path).out;
  ASSERT_NE(acl.find("user:daemon:rw-"), std::string::npos) << acl;

  RewriteListFile(path, ToNew);
  for (const std::string& file : {path, path + ".bak"}) {
    SCOPED_TRACE(file);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(RunCommand({"/usr/bin/getfacl", "-cp", file}, folder.path).out, acl);
    char value[16] = {};
    // 7 is the length of "telefon". The attribute is stored without a closing NUL, so the zeroed
    // buffer is what ends the string for the next check.
    EXPECT_EQ(getxattr(file.c_str(), "user.herkunft", value, sizeof value), 7);
    EXPECT_STREQ(value, "telefon");
  }
  EXPECT_EQ(ReadWholeFile(path), kNew);
}

}  // namespace
}  // namespace tagesblick
