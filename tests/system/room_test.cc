// The system's files have one room: outside src/system no code of the
// program opens, renames, links, removes or syncs a file or calls read or
// write itself (which rooms it may include, RoomIncludes holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/source_code.h"

namespace tagesblick {
namespace {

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

TEST(SystemRoom, NoFileWorkOutsideIt) {
  const std::regex call(
      R"((^|[^\w\s.>:]|\breturn)\s*(::)?(open|openat|openat2|creat|fopen|freopen|rename|renameat|renameat2|link|linkat|unlink|)"
      R"(unlinkat|mkdir|mkdirat|symlink|fsync|fdatasync|syncfs|read|write|pread|pwrite|readv|writev|preadv|pwritev|)"
      R"(sendfile|copy_file_range)\s*\()"
      R"(|std::(i|o)?fstream|std::filesystem|\bFILE\s*\*)");
  const std::vector<std::string> files = testing::SourceFiles();
  ASSERT_GT(files.size(), 50U);
  for (const std::string& file : files) {
    if (file.starts_with("system/")) continue;
    SCOPED_TRACE(file);
    const std::string code = testing::CodeOnly(testing::SourceText(file));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[3].matched ? (*it)[3].str() : it->str();
      if (!IsNotACall(file, name)) ADD_FAILURE() << "calls " << name;
    }
  }
}

// The check itself: a call in code is found, the same words in a comment or
// a message are not.
TEST(SystemRoom, TheCheckFindsACallAndNotAWord) {
  EXPECT_EQ(testing::CodeOnly("a(); // read(fd)\nb(\"write(x)\");"), "a(); \nb(\"\");");
  EXPECT_EQ(testing::CodeOnly("/* open( */ c('\\'');"), " c('');");
}

}  // namespace
}  // namespace tagesblick
