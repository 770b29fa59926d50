// A folder's entries: files and folders by what they name, links followed,
// and nothing else.
#include "system/folder_entries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

// Six entries are made and three must come back: the hidden file, the link to nothing and the fifo
// are left out.
TEST(FolderEntries, FilesAndFoldersByWhatTheyName) {
  TempFolder folder;
  const std::string file = folder.Write("a.vcf", "x");
  folder.Write(".versteckt.vcf", "x");
  ASSERT_EQ(mkdir((folder.path + "/unter").c_str(), 0700), 0);
  ASSERT_EQ(symlink("a.vcf", (folder.path + "/link.vcf").c_str()), 0);
  ASSERT_EQ(symlink("fehlt", (folder.path + "/tot.vcf").c_str()), 0);
  ASSERT_EQ(mkfifo((folder.path + "/fifo").c_str(), 0600), 0);
  // stat follows links, but this path is the file itself, so these are the numbers the link's
  // entry must show too.
  struct stat fileStatus {};
  ASSERT_EQ(stat(file.c_str(), &fileStatus), 0);

  // Starts at -1 so that the 0 expected below must have been set by the call.
  int error = -1;
  std::vector<FolderEntry> entries = FolderEntries(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY), error);
  EXPECT_EQ(error, 0);
  // A directory gives its entries in no fixed order; sorting by name makes the indices below hold.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].name, "a.vcf");
  EXPECT_FALSE(entries[0].folder);
  EXPECT_EQ(entries[1].name, "link.vcf");
  EXPECT_FALSE(entries[1].folder);
  // The link names the file itself, so that a walk reads it once.
  for (const FolderEntry& entry : {entries[0], entries[1]}) {
    EXPECT_EQ(entry.device, fileStatus.st_dev);
    EXPECT_EQ(entry.inode, fileStatus.st_ino);
  }
  EXPECT_EQ(entries[2].name, "unter");
  EXPECT_TRUE(entries[2].folder);
}

// The file is opened without O_DIRECTORY, so the open succeeds and the ENOTDIR comes from the
// listing, with no entries.
TEST(FolderEntries, WhatIsNoFolderGivesItsError) {
  TempFolder folder;
  int error = 0;
  EXPECT_TRUE(FolderEntries(open(folder.Write("datei", "x").c_str(), O_RDONLY), error).empty());
  EXPECT_EQ(error, ENOTDIR);
}

}  // namespace
}  // namespace tagesblick
