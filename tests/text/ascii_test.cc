/*
 * Checks the ASCII helpers: the single-byte ones against plain range tests over all 256 byte
 * values, the text ones by examples at their edges. Bytes from 0x80 up must count neither as
 * letters nor as digits and must come back unchanged.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace tagesblick {
namespace {

TEST(AsciiByte, OnlyAsciiLettersChangeCase) {
  for (int value = 0; value < 256; ++value) {
    // The ranges below are tested on the int, because a char from 0x80 up may be negative.
    const char c = static_cast<char>(value);
    SCOPED_TRACE(value);
    const bool lower = value >= 'a' && value <= 'z';
    const bool upper = value >= 'A' && value <= 'Z';
    EXPECT_EQ(IsAsciiLetter(c), lower || upper);
    EXPECT_EQ(IsAsciiDigit(c), value >= '0' && value <= '9');
    EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(value - 32) : c);
    EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(value + 32) : c);
  }
}

TEST(HexDigitValue, BothCasesAndNothingElse) {
  const std::string digits = "0123456789abcdef";
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    // The position in the list is the digit's value: "F" is lowered to "f", found at 15.
    const std::size_t at = digits.find(AsciiLower(c));
    SCOPED_TRACE(value);
    EXPECT_EQ(HexDigitValue(c), at == std::string::npos ? -1 : static_cast<int>(at));
  }
}

TEST(SameLettersAnyCase, CaseOfAsciiLettersAlone) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"Quoted-Printable", "QUOTED-PRINTABLE", true},
      {"", "", true},
      {"VCARD", "VCARDS", false},
      {"a-b", "A_B", false},
      {"\xE4", "\xC4", false},  // Windows-1252 umlauts are no ASCII letters
      {"[", "{", false},        // 0x5B and 0x7B differ in the case bit only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(SameLettersAnyCase(c.a, c.b), c.same);
  }
  EXPECT_TRUE(EndsWithAnyCase("karte.VCF", ".vcf"));
  EXPECT_TRUE(EndsWithAnyCase(".vcf", ".vcf"));
  // A text shorter than the ending is refused, while one equal to it is accepted above.
  EXPECT_FALSE(EndsWithAnyCase("vcf", ".vcf"));
}

TEST(TrimmedBlanks, BlanksAndTabsAtBothEndsAlone) {
  EXPECT_EQ(TrimmedBlanks(" \tAnna  Berg\t "), "Anna  Berg");
  EXPECT_EQ(TrimmedBlanks(" \t "), "");
  EXPECT_EQ(TrimmedBlanks("\r\n19600305\n"), "\r\n19600305\n");  // line ends stay
}

}  // namespace
}  // namespace tagesblick
