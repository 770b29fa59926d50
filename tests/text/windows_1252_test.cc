/*
 * Checks the code point of single Windows-1252 bytes, in the range 0x80 to 0x9F and around it.
 */
#include "text/windows_1252.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tagesblick {
namespace {

TEST(Windows1252Character, TheBytesWhereItDiffersFromLatin1) {
  struct Case {
    unsigned char byte;
    char32_t code;
  };
  // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252 and must give their own
  // value.
  const Case cases[] = {
      {0x41, 0x41},   {0x80, 0x20AC}, {0x81, 0x81}, {0x84, 0x201E}, {0x8A, 0x0160},
      {0x8D, 0x8D},   {0x8F, 0x8F},   {0x90, 0x90}, {0x96, 0x2013}, {0x9D, 0x9D},
      {0x9F, 0x0178}, {0xA0, 0xA0},   {0xDF, 0xDF}, {0xE4, 0xE4},   {0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(static_cast<std::uint32_t>(Windows1252Character(c.byte)), static_cast<std::uint32_t>(c.code));
  }
}

}  // namespace
}  // namespace tagesblick
