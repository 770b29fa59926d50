#include "entries/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace tagesblick {
namespace {

std::uint64_t LowByteMaskOneByOne(const char* bytes) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kMaskedBytes; ++i) {
    if (static_cast<unsigned char>(bytes[i]) <= kEndOfFileMark) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Windows of bytes near the limit (25 to 28), of high bytes and of text,
// at every offset from an aligned start.
TEST(LowByteMask, BothFormsMarkExactlyTheBytesBelow27) {
  std::mt19937 random(26);
  const std::string pool = std::string("\x19\x1a\x1b\x1c\r\n\t ", 8) + "\x7f\x80\x9a\xe1\xff" + "01.09.1950 Anna";
  std::string bytes(4096 + kMaskedBytes, ' ');
  for (char& byte : bytes) byte = pool[random() % pool.size()];
  for (std::size_t at = 0; at < 4096; ++at) {
    const std::uint64_t expected = LowByteMaskOneByOne(bytes.data() + at);
    ASSERT_EQ(LowByteMask(bytes.data() + at), expected) << "at " << at;
    ASSERT_EQ(LowByteMaskByWords(bytes.data() + at), expected) << "at " << at;
  }
}

TEST(FirstLineRuleByte, FindsTheFirstOfCrLfNulAnd26Only) {
  struct Case {
    std::string bytes;
    std::size_t first;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\tabc\x1b\x19\x1b\r", 7},                 // tab, ESC and 25 are text
      {std::string("0123456789ab\0cd", 15), 12},  // NUL past the first word
      {"01234567\n", 8},                          // the first byte of a word
      {"0123456\x1a", 7},                         // the last byte of a word
      {std::string(40, 'x') + "\t\t\r\n", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLineRuleByte(c.bytes), c.first) << c.bytes;
}

}  // namespace
}  // namespace tagesblick
