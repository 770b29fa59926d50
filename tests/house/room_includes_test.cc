// The structure check: the rooms under src/ include only rooms below them, in
// the order that docs/hacking.md writes down once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TAGESBLICK_SOURCE_DIR;

// Each room's level from the first fenced block after the heading "Which
// rooms may include which": one line a level, lowest first.
std::map<std::string, int> RoomLevels() {
  std::istringstream map(testing::ReadWholeFile((kSource / "docs/hacking.md").string()));
  std::map<std::string, int> levels;
  bool underHeading = false;
  bool inBlock = false;
  int level = 0;
  for (std::string line; std::getline(map, line);) {
    // A heading of the same rank switches the flag off again, so a block in a later section is not
    // taken for the room order; a "### " line leaves it as it is.
    if (line.starts_with("## ")) underHeading = line == "## Which rooms may include which";
    if (!underHeading) continue;
    if (line.starts_with("```")) {
      if (inBlock) break;
      inBlock = true;
      continue;
    }
    // Blank lines are skipped before the count and so open no level of their own.
    if (!inBlock || line.empty()) continue;
    std::istringstream rooms(line);
    // Rooms on one line share a level: "a" above "b c" gives a 0 and both b and c 1.
    for (std::string room; rooms >> room;) levels[room] = level;
    ++level;
  }
  return levels;
}

struct Include {
  std::string file;  // below src/
  int line = 0;
  std::string room;  // of the included header; empty for a header outside every room
};

// The quoted includes of every file under src/.
std::vector<Include> IncludesUnderSrc() {
  std::vector<Include> includes;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path());
    int number = 0;
    for (std::string line; std::getline(file, line);) {
      ++number;
      if (!line.starts_with("#include \"")) continue;
      // The prefix tested above is 10 characters long, so the header starts at 10 and ends before
      // the next quote: "text/utf8.h" has its slash at 4, which makes its room "text".
      const std::string header = line.substr(10, line.find('"', 10) - 10);
      const std::size_t slash = header.find('/');
      includes.push_back({fs::relative(entry.path(), kSource / "src").string(), number,
                          slash == std::string::npos ? "" : header.substr(0, slash)});
    }
  }
  return includes;
}

// A file directly under src/ has no slash, so its whole name comes back; that has no level, and
// the check of its includes stops there.
std::string RoomOf(const std::string& file) { return file.substr(0, file.find('/')); }

TEST(RoomIncludes, EveryFolderUnderSrcHasItsPlace) {
  const std::map<std::string, int> levels = RoomLevels();
  ASSERT_FALSE(levels.empty()) << "docs/hacking.md names no room order";
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kSource / "src")) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  for (const std::string& folder : folders) EXPECT_TRUE(levels.contains(folder)) << "src/" << folder;
  // The other direction: a room written down but without a folder is stale and fails too.
  for (const auto& [room, level] : levels) EXPECT_TRUE(folders.contains(room)) << room << " is no folder under src/";
}

TEST(RoomIncludes, NoRoomIncludesAHigherOneOrOneBesideIt) {
  const std::map<std::string, int> levels = RoomLevels();
  const std::vector<Include> includes = IncludesUnderSrc();
  // With no includes found the loop would have nothing to check and the test would pass.
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    const std::string from = RoomOf(include.file);
    // Must come before the comparison of levels, which is strict and would refuse a room's own
    // headers.
    if (include.room == from) continue;
    const auto own = levels.find(from);
    const auto other = levels.find(include.room);
    // These two are assertions because the iterators are dereferenced below. A header without a
    // slash has the empty room, which never gets a level.
    ASSERT_NE(own, levels.end()) << "src/" << include.file << ": room " << from << " has no place";
    ASSERT_NE(other, levels.end()) << "src/" << include.file << ":" << include.line << " includes a header of no room";
    EXPECT_LT(other->second, own->second) << "src/" << include.file << ":" << include.line << " includes "
                                          << include.room << ", which " << from << " may not include";
  }
}

}  // namespace
}  // namespace tagesblick
