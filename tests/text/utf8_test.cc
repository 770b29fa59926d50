/*
 * Checks UTF-8 reading, writing and cutting, with invalid bytes as the main concern. Decoding is
 * tested at the bounds of each sequence length, and then by a round trip of each character through
 * EncodedUtf8 and DecodeUtf8At. Utf8SequenceLength serves as the measure for Utf8MayContinue,
 * which judges a sequence that is still incomplete. Bytes that form no valid sequence give length
 * 0, and FirstCharacters counts them one by one, so code page 437 text can be cut as well.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tagesblick {
namespace {

// One table for the sequence's length and its code point: both come from
// the one reading of a sequence.
TEST(DecodeUtf8At, ValidFormsOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // of the multi-byte sequence, 0 for none
    char32_t code;
  };
  // The euro sign traced: E2 82 AC carries the bits 0x2, 0x02 and 0x2C, and 0x2000 + 0x80 + 0x2C =
  // 0x20AC. An overlong form spends more bytes than its value needs, as C0 80 does for 0, and is
  // refused like surrogates and values past U+10FFFF.
  const Case cases[] = {
      {"two bytes, a-umlaut", "\xC3\xA4", 2, 0xE4},
      {"smallest two-byte", "\xC2\x80", 2, 0x80},
      {"largest two-byte", "\xDF\xBF", 2, 0x7FF},
      {"three bytes, euro sign", "\xE2\x82\xAC", 3, 0x20AC},
      {"smallest three-byte", "\xE0\xA0\x80", 3, 0x800},
      {"last before surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
      {"first after surrogates", "\xEE\x80\x80", 3, 0xE000},
      {"four bytes, U+1F600", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"smallest four-byte", "\xF0\x90\x80\x80", 4, 0x10000},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"overlong two-byte", "\xC0\x80", 0, 0},
      {"overlong two-byte C1", "\xC1\xBF", 0, 0},
      {"overlong three-byte", "\xE0\x80\x80", 0, 0},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0},
      {"truncated three-byte", "\xE2\x82", 0, 0},
      {"truncated four-byte", "\xF0\x9F\x98", 0, 0},
      {"third byte not a continuation",
       "\xE2\x82"
       "A",
       0, 0},
      {"fourth byte not a continuation", "\xF0\x9F\x98\xC0", 0, 0},
      {"lone continuation", "\x80\x80", 0, 0},
      {"code page 437 u-umlaut a-umlaut", "\x81\x84", 0, 0},
      {"code page 437 U-umlaut then blank", "\x9A ", 0, 0},
      {"code page 437 box corner", "\xC9\xCD", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8SequenceLength(c.bytes, 0), c.length);
    const Utf8Character character = DecodeUtf8At(c.bytes, 0);
    EXPECT_EQ(character.length, c.length);
    EXPECT_EQ(static_cast<std::uint32_t>(character.code), static_cast<std::uint32_t>(c.code));
  }
}

TEST(DecodeUtf8At, AsciiIsOneByteAndTheEndIsNone) {
  EXPECT_EQ(DecodeUtf8At("A", 0).length, 1U);
  EXPECT_EQ(static_cast<std::uint32_t>(DecodeUtf8At("A", 0).code), 0x41U);
  // The explicit length is needed, as a view made from the bare literal would end before the zero
  // byte. Zero is a character of length 1; only the missing length tells the end of the text from
  // it.
  EXPECT_EQ(DecodeUtf8At(std::string_view("\0", 1), 0).length, 1U);
  EXPECT_EQ(Utf8SequenceLength("A", 0), 0U);  // no multi-byte sequence
  EXPECT_EQ(DecodeUtf8At("A", 1).length, 0U);
}

// Every character U+0000 to U+10FFFF but the surrogates is written and read
// back as itself.
TEST(DecodeUtf8At, ReadsBackEveryCharacterWritten) {
  for (char32_t code = 0; code < 0x110000; ++code) {
    // Surrogates have no valid UTF-8 form, so they cannot come back as themselves.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const Utf8Bytes written = EncodedUtf8(code);
    const Utf8Character read = DecodeUtf8At(written.View(), 0);
    // A plain comparison with one FAIL stops at the first wrong character, instead of running an
    // assertion for each of more than a million.
    if (read.code != code || read.length != written.length) {
      FAIL() << "U+" << std::hex << static_cast<std::uint32_t>(code);
    }
  }
}

// A started sequence may continue exactly when some continuation bytes
// complete it to a valid one.
TEST(Utf8MayContinue, WhereSomeEndMakesItValid) {
  for (int lead = 0; lead < 256; ++lead) {
    const std::size_t length = Utf8LengthAfterLead(static_cast<unsigned char>(lead));
    EXPECT_EQ(Utf8MayContinue(std::string(1, static_cast<char>(lead))), length > 0) << lead;
    // With a length of 2 the second byte already completes the sequence, so there is no open start
    // left to try.
    if (length < 3) continue;
    // The second byte is where the lead narrows the choice: after E0 only A0 to BF can lead to a
    // valid sequence, after ED only 80 to 9F, after F0 only 90 to BF and after F4 only 80 to 8F.
    for (int second = 0; second < 256; ++second) {
      const std::string start = {static_cast<char>(lead), static_cast<char>(second)};
      bool completes = false;
      for (int third = 0x80; third < 0xC0 && !completes; ++third) {
        std::string full = start + static_cast<char>(third);
        // One fixed fourth byte is enough, since the bytes before it put no further limit on it.
        if (length == 4) full += '\x80';
        completes = Utf8SequenceLength(full, 0) == length;
      }
      EXPECT_EQ(Utf8MayContinue(start), completes) << lead << " " << second;
    }
  }
  EXPECT_FALSE(Utf8MayContinue("\xC3\xA4"));  // complete: nothing more may follow
  EXPECT_FALSE(Utf8MayContinue(""));
}

// A position inside a sequence gives 0, as at 2, where the continuation byte A4 stands. So do the
// end of the text at 6 and positions far past it.
TEST(Utf8SequenceLength, LooksAtTheGivenPosition) {
  const std::string bytes = "x\xC3\xA4y\xE2\x82";
  EXPECT_EQ(Utf8SequenceLength(bytes, 1), 2u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 2), 0u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 4), 0u);  // cut off by the end
  EXPECT_EQ(Utf8SequenceLength(bytes, 6), 0u);
  EXPECT_EQ(Utf8SequenceLength(bytes, 99), 0u);
}

// The limit counts characters, not bytes: three characters of "ab\xE2\x82\xAC" are all five bytes.
// If the last byte is missing, E2 counts alone as the third character and 82 is left out.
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

// The code points lie on both sides of the steps in length: 0x7F takes one byte and 0x80 two,
// 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four.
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
    // The "x" in front shows that the text is added to, not replaced.
    std::string text = "x";
    AppendUtf8(text, c.code);
    EXPECT_EQ(text, "x" + c.bytes);
  }
}

}  // namespace
}  // namespace tagesblick
