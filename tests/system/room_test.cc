// The system's files have one room: outside src/system no code of the
// program opens, renames, links, removes or syncs a file or calls read or
// write itself (which rooms it may include, RoomIncludes holds).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

const std::string kSource = TAGESBLICK_SOURCE_DIR "/src";

// The list's writer calls a callback of its own named `write`, which a look
// at the words cannot tell from the system call; its other calls count.
struct NotACall {
  std::string file;
  std::string name;
};
const std::vector<NotACall> kNotCalls = {{"keeping/list_rewrite.cc", "write"}};

bool IsNotACall(const std::string& file, const std::string& name) {
  return std::any_of(kNotCalls.begin(), kNotCalls.end(),
                     [&](const NotACall& known) { return known.file == file && known.name == name; });
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir((kSource + "/" + folder).c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.ends_with(".cc") || name.ends_with(".h")) names.push_back(folder + "/" + name);
  }
  closedir(listing);
  return names;
}

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  DIR* rooms = opendir(kSource.c_str());
  if (rooms == nullptr) return files;
  while (const dirent* entry = readdir(rooms)) {
    const std::string room = entry->d_name;
    if (room == "." || room == "..") continue;
    for (const std::string& file : FilesIn(room)) files.push_back(file);
  }
  closedir(rooms);
  return files;
}

// The code without its comments and without the text of its string
// literals, so that a word in a message or a comment is not taken for a call.
std::string CodeOnly(const std::string& text) {
  std::string code;
  code.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      code += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"' || text[i] == '\'') {
      const char quote = text[i];
      code += quote;
      for (++i; i < text.size() && text[i] != quote; ++i) {
        if (text[i] == '\\') ++i;
      }
      code += quote;
    } else {
      code += text[i];
    }
  }
  return code;
}

TEST(SystemRoom, NoFileWorkOutsideIt) {
  const std::regex call(
      R"((^|[^\w\s.>:]|\breturn)\s*(::)?(open|openat|openat2|creat|fopen|freopen|rename|renameat|renameat2|link|linkat|unlink|)"
      R"(unlinkat|mkdir|mkdirat|symlink|fsync|fdatasync|syncfs|read|write|pread|pwrite|readv|writev|preadv|pwritev|)"
      R"(sendfile|copy_file_range)\s*\()"
      R"(|std::(i|o)?fstream|std::filesystem|\bFILE\s*\*)");
  const std::vector<std::string> files = SourceFiles();
  ASSERT_GT(files.size(), 50U);
  for (const std::string& file : files) {
    if (file.starts_with("system/")) continue;
    SCOPED_TRACE(file);
    const std::string code = CodeOnly(testing::ReadWholeFile(kSource + "/" + file));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[3].matched ? (*it)[3].str() : it->str();
      if (!IsNotACall(file, name)) ADD_FAILURE() << "calls " << name;
    }
  }
}

// The check itself: a call in code is found, the same words in a comment or
// a message are not.
TEST(SystemRoom, TheCheckFindsACallAndNotAWord) {
  EXPECT_EQ(CodeOnly("a(); // read(fd)\nb(\"write(x)\");"), "a(); \nb(\"\");");
  EXPECT_EQ(CodeOnly("/* open( */ c('\\'');"), " c('');");
}

}  // namespace
}  // namespace tagesblick
