#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tagesblick {
namespace {

TEST(Utf8SequenceLength, ValidFormsOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"ASCII", "A", 0},
      {"two bytes, a-umlaut", "\xC3\xA4", 2},
      {"smallest two-byte", "\xC2\x80", 2},
      {"three bytes, euro sign", "\xE2\x82\xAC", 3},
      {"smallest three-byte", "\xE0\xA0\x80", 3},
      {"last before surrogates", "\xED\x9F\xBF", 3},
      {"four bytes, U+1F600", "\xF0\x9F\x98\x80", 4},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4},
      {"overlong two-byte", "\xC0\x80", 0},
      {"overlong two-byte C1", "\xC1\xBF", 0},
      {"overlong three-byte", "\xE0\x80\x80", 0},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead F5", "\xF5\x80\x80\x80", 0},
      {"truncated three-byte", "\xE2\x82", 0},
      {"truncated four-byte", "\xF0\x9F\x98", 0},
      {"third byte not a continuation",
       "\xE2\x82"
       "A",
       0},
      {"lone continuation", "\x80\x80", 0},
      {"code page 437 u-umlaut a-umlaut", "\x81\x84", 0},
      {"code page 437 U-umlaut then blank", "\x9A ", 0},
      {"code page 437 box corner", "\xC9\xCD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8SequenceLength(c.bytes, 0), c.length);
  }
}

TEST(Utf8SequenceLength, LooksAtTheGivenPosition) {
  const std::string bytes = "x\xC3\xA4y\xE2\x82";
  EXPECT_EQ(Utf8SequenceLength(bytes, 1), 2u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 2), 0u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 4), 0u);  // cut off by the end
  EXPECT_EQ(Utf8SequenceLength(bytes, 6), 0u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 99), 0u);
}

TEST(FirstCharacters, SequenceCountsAsOneCharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t count;
    std::string first;
  };
  const Case cases[] = {
      {"plain", "Anna", 2, "An"},
      {"count beyond the end", "Anna", 40, "Anna"},
      {"zero", "Anna", 0, ""},
      {"empty", "", 3, ""},
      {"UTF-8 umlauts", "J\xC3\xBCrgen", 3, "J\xC3\xBCr"},
      {"four-byte sequence", "\xF0\x9F\x98\x80!", 1, "\xF0\x9F\x98\x80"},
      {"code page 437 bytes one each", "J\x81rgen", 3, "J\x81r"},
      {"overlong counts byte by byte", "\xC0\x80x", 2, "\xC0\x80"},
      {"truncated sequence at the end", "ab\xE2\x82", 3, "ab\xE2"},
      {"sequence not split at the limit", "ab\xE2\x82\xAC", 3, "ab\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FirstCharacters(c.bytes, c.count), c.first);
  }
}

TEST(AppendUtf8, EachLengthAtItsBounds) {
  struct Case {
    char32_t code;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xFC, "\xC3\xBC"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    std::string text = "x";
    AppendUtf8(text, c.code);
    EXPECT_EQ(text, "x" + c.bytes);
    // What is written reads back as one valid sequence of that length.
    if (c.code >= 0x80) {
      EXPECT_EQ(Utf8SequenceLength(text, 1), c.bytes.size());
    }
  }
}

}  // namespace
}  // namespace tagesblick
