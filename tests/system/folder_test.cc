/*
 * Checks how a path splits into folder and name, and that the steps given an open folder work on
 * that folder itself, not on its path. The steps take the descriptor from OpenFolderAt, which the
 * test closes at the end. OpenIn returns a descriptor or -1 with errno set, whereas the other
 * steps that can fail return 0 or the errno itself.
 */
#include "system/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

// The folder part is never empty: a bare name gives ".", and "/geb.kal" keeps its "/". A path
// ending in a slash has an empty name.
TEST(FolderOfPath, FolderAndNameOfAPath) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"geb.kal", ".", "geb.kal"},
      {"daten/geb.kal", "daten", "geb.kal"},
      {"a/b/geb.kal", "a/b", "geb.kal"},
      {"/geb.kal", "/", "geb.kal"},
      {"/home/anna/.config/tagesblick/geb.kal", "/home/anna/.config/tagesblick", "geb.kal"},
      {"daten/", "daten", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOfPath(c.path), c.folder);
    EXPECT_EQ(NameOfPath(c.path), c.name);
  }
}

// A folder renamed after it was opened is still the one the steps work in.
TEST(OpenFolderAt, StepsStayInTheFolderOpened) {
  TempFolder top;
  ASSERT_EQ(mkdir((top.path + "/a").c_str(), 0755), 0);
  const int folder = OpenFolderAt(AT_FDCWD, top.path + "/a");
  ASSERT_GE(folder, 0);
  ASSERT_EQ(rename((top.path + "/a").c_str(), (top.path + "/b").c_str()), 0);
  // A new folder takes the old path, so a step going by path would succeed there and be caught by
  // the checks below.
  ASSERT_EQ(mkdir((top.path + "/a").c_str(), 0755), 0);
  const int file = OpenIn(folder, "neu", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(file, 0);
  close(file);
  EXPECT_EQ(access((top.path + "/b/neu").c_str(), F_OK), 0);
  EXPECT_NE(access((top.path + "/a/neu").c_str(), F_OK), 0);
  EXPECT_EQ(NamesIn(folder, "ne"), std::vector<std::string>{"neu"});
  EXPECT_EQ(RenameIn(folder, "neu", "alt", RENAME_NOREPLACE), 0);
  EXPECT_EQ(LinkIn(folder, "alt", "alt"), EEXIST);
  EXPECT_EQ(RemoveIn(folder, "alt"), 0);
  close(folder);
}

TEST(OpenIn, NeverThroughALink) {
  TempFolder top;
  top.Write("ziel", "x");
  ASSERT_EQ(symlink("ziel", (top.path + "/link").c_str()), 0);
  const int folder = OpenFolderAt(AT_FDCWD, top.path);
  ASSERT_GE(folder, 0);
  // The flags ask for no link check, so the ELOOP shows that OpenIn adds it itself.
  EXPECT_EQ(OpenIn(folder, "link", O_RDONLY), -1);
  EXPECT_EQ(errno, ELOOP);
  struct stat status {};
  ASSERT_EQ(StatIn(folder, "link", status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  std::string target;
  // The target comes back as stored in the link, "ziel", not joined to the folder.
  ASSERT_EQ(ReadLinkIn(folder, "link", target), 0);
  EXPECT_EQ(target, "ziel");
  close(folder);
}

}  // namespace
}  // namespace tagesblick
