// The small answers of text/ exist once: no other file takes UTF-8 apart or
// puts it together with its own bit masks, and the byte order mark and the
// name of standard input are spelt in their one header alone.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/source_code.h"

namespace tagesblick {
namespace {

bool IsUtf8Room(const std::string& file) { return file == "text/utf8.h" || file == "text/utf8.cc"; }

// 0x3F keeps a continuation byte's six bits, 0xC0 tells one; an encoder
// sets them with 0x80 |.
const std::regex kUtf8Masks(R"(&\s*0x(3[Ff]|[Cc]0)\b|\b0x80\s*\|)");

TEST(TextToolkit, UtfEightIsTakenApartInItsOwnFileAlone) {
  const std::vector<std::string> files = testing::SourceFiles();
  ASSERT_GT(files.size(), 50U);
  for (const std::string& file : files) {
    if (IsUtf8Room(file)) continue;
    SCOPED_TRACE(file);
    const std::string code = testing::CodeOnly(testing::SourceText(file));
    std::smatch found;
    if (std::regex_search(code, found, kUtf8Masks)) ADD_FAILURE() << "masks UTF-8 bytes: " << found.str();
  }
}

TEST(TextToolkit, EachConstantSpeltInItsHeaderAlone) {
  struct Constant {
    std::string literal;  // with its quotes, as the code spells it
    std::string home;
  };
  const Constant constants[] = {
      {R"("\xEF\xBB\xBF")", "text/utf8.h"},
      {R"("Standardeingabe")", "text/standard_input.h"},
  };
  const std::vector<std::string> files = testing::SourceFiles();
  for (const Constant& constant : constants) {
    SCOPED_TRACE(constant.literal);
    int homes = 0;
    for (const std::string& file : files) {
      if (testing::WithoutComments(testing::SourceText(file)).find(constant.literal) == std::string::npos) continue;
      if (file == constant.home) {
        ++homes;
      } else {
        ADD_FAILURE() << "spelt again in " << file;
      }
    }
    EXPECT_EQ(homes, 1);
  }
}

// The check itself: a mask in code is found, one in a comment or a literal
// is not.
TEST(TextToolkit, TheCheckFindsAMaskAndNotAWord) {
  EXPECT_TRUE(std::regex_search(testing::CodeOnly("c = (b & 0x3F);"), kUtf8Masks));
  EXPECT_TRUE(std::regex_search(testing::CodeOnly("t += char(0x80 | c);"), kUtf8Masks));
  EXPECT_FALSE(std::regex_search(testing::CodeOnly("c = b & 0x3F0; // b & 0x3F\n\"& 0xC0\""), kUtf8Masks));
  EXPECT_EQ(testing::WithoutComments("a(\"x\"); // \"x\""), "a(\"x\"); \n");
}

}  // namespace
}  // namespace tagesblick
