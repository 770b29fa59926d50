#include "keeping/list_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

const std::string kOld = "02.01. B\r\n01.01. A\r\n";
const std::string kNew = "01.01. A\r\n02.01. B\r\n";

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ToNew(std::string_view oldBytes) {
  EXPECT_EQ(oldBytes, kOld);
  return kNew;
}

// The failure RewriteListFile throws, or none.
std::optional<Failure> FailureOf(const std::string& path,
                                 const std::function<std::optional<std::string>(std::string_view)>& change,
                                 bool createIfMissing = false) {
  try {
    RewriteListFile(path, change, createIfMissing);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(RewriteListFile, ReplacesTheListAndKeepsTheOldBytesBeside) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const ListRewrite rewrite = RewriteListFile(path, ToNew, false);
  EXPECT_TRUE(rewrite.written);
  EXPECT_FALSE(rewrite.created);
  EXPECT_EQ(rewrite.backupPath, path + ".bak");
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), kOld);
  for (const std::string& file : {path, path + ".bak"}) {
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U) << file;
  }
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "geb.kal.bak"})) << "no temporary file left";
}

TEST(RewriteListFile, NothingToWriteLeavesTheFileAndItsTime) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const ListRewrite rewrite = RewriteListFile(
      path, [](std::string_view) -> std::optional<std::string> { return std::nullopt; }, false);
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
  ASSERT_EQ(symlink("daten/geb.kal", link.c_str()), 0);
  const ListRewrite rewrite = RewriteListFile(link, ToNew, false);
  struct stat status {};
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadWholeFile(target), kNew);
  EXPECT_EQ(rewrite.backupPath, folder.path + "/daten/geb.kal.bak");
  EXPECT_EQ(ReadWholeFile(rewrite.backupPath), kOld);
  EXPECT_EQ(Names(folder.path + "/daten"), (std::vector<std::string>{"geb.kal", "geb.kal.bak"}));
}

TEST(RewriteListFile, RemovesWhatAKilledRunLeft) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  folder.Write(".geb.kal.tagesblick-neu", "halb");
  folder.Write(".geb.kal.tagesblick-bak", "halb");
  RewriteListFile(
      path, [](std::string_view) -> std::optional<std::string> { return std::nullopt; }, false);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(RewriteListFile, ListLockedByAnotherProgramIsNotWritten) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
  const int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0) << "the lock a listing takes";
  bool called = false;
  const std::optional<Failure> failure = FailureOf(path, [&called](std::string_view) -> std::optional<std::string> {
    called = true;
    return kNew;
  });
  close(holder);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number, ErrorNumber::kPermissionDenied);
  EXPECT_EQ(failure->place, FailurePlace::kLockListForWrite);
  EXPECT_FALSE(called);
  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

TEST(RewriteListFile, FailingChangeLeavesTheList) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", kOld);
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
  const std::string path = folder.path + "/neu/tief/geb.kal";
  const std::optional<Failure> missing = FailureOf(path, ToNew);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->number, ErrorNumber::kPathNotFound);

  std::string given = "unset";
  const ListRewrite rewrite = RewriteListFile(
      path,
      [&given](std::string_view oldBytes) -> std::optional<std::string> {
        given = oldBytes;
        return kNew;
      },
      true);
  EXPECT_EQ(given, "");
  EXPECT_TRUE(rewrite.written);
  EXPECT_TRUE(rewrite.created);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(Names(folder.path + "/neu/tief"), std::vector<std::string>{"geb.kal"});
  struct stat status {};
  ASSERT_EQ(stat((folder.path + "/neu").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U) << "a folder made for the user's own list";
}

TEST(RewriteListFile, DanglingLinkIsNoPlaceForANewList) {
  TempFolder folder;
  const std::string link = folder.path + "/geb.kal";
  ASSERT_EQ(symlink("nirgends/geb.kal", link.c_str()), 0);
  const std::optional<Failure> failure = FailureOf(link, ToNew, true);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number, ErrorNumber::kFileNotFound);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"geb.kal"});
}

}  // namespace
}  // namespace tagesblick
