/*
 * Takes temp files through a real folder: created against a directory descriptor, written through
 * their own descriptor, then named, published or discarded. After the steps the tests compare the
 * folder's names and the files' contents, so a stray or lost name shows. The directory descriptor
 * stays open until the last call that takes it.
 */
#include "system/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

// Sorted, because the directory iterator promises no order and the tests compare whole lists.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TempFile, NamelessUntilNamedAndGoneWhenDiscarded) {
  TempFolder folder;
  const int dir = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  TempFile file;
  ASSERT_EQ(CreateTempFile(dir, ".geb.kal.tagesblick-", 0600, file), 0);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{}) << "no name while it is written";
  ASSERT_EQ(write(file.Get(), "neu", 3), 3);
  ASSERT_EQ(NameTempFile(dir, ".geb.kal.tagesblick-", file), 0);
  // The random part differs from run to run, so only its length and the prefix can be checked.
  ASSERT_EQ(file.name.size(), std::string(".geb.kal.tagesblick-").size() + kTempNameRandomCharacters);
  EXPECT_TRUE(file.name.starts_with(".geb.kal.tagesblick-"));
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{file.name});
  EXPECT_EQ(ReadWholeFile(folder.path + "/" + file.name), "neu");
  DiscardTempFile(dir, file);
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{});
  close(dir);
}

TEST(TempFile, PublishedOnlyWhereNoFileIs) {
  TempFolder folder;
  folder.Write("geb.kal", "alt");
  const int dir = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  TempFile file;
  ASSERT_EQ(CreateTempFile(dir, ".geb.kal.tagesblick-", 0600, file), 0);
  ASSERT_EQ(write(file.Get(), "neu", 3), 3);
  EXPECT_EQ(PublishTempFile(dir, "geb.kal", file), EEXIST);
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), "alt");
  // The refusal above must leave the temp file usable, since the same one is published here under
  // a free name.
  EXPECT_EQ(PublishTempFile(dir, "neu.kal", file), 0);
  EXPECT_EQ(ReadWholeFile(folder.path + "/neu.kal"), "neu");
  // Discarding after publishing must leave the published name in place.
  DiscardTempFile(dir, file);
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"geb.kal", "neu.kal"}));
  close(dir);
}

}  // namespace
}  // namespace tagesblick
