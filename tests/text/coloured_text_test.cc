/*
 * Checks how colour sequences are read out of text, from their escape character to the closing
 * "m", and what is left when they are taken out. ReadColourSequence is tested on single sequences;
 * the functions over whole texts share one table, so that the visible bytes and the reported
 * failure are held to the same cases. A code that cannot become an Int16 is refused, and the tests
 * pin down what was already delivered by then.
 */
#include "text/coloured_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/failure.h"

namespace tagesblick {
namespace {

TEST(ReadColourSequence, CodesAndWhereTheSequenceEnds) {
  struct Case {
    const char* what;
    std::string text;  // the sequence's escape character first
    std::vector<Int16> codes;
    // The end is the index of the "m" itself, not the one after it: in "\x1b[32mText" the "m" is
    // at 4.
    std::size_t end;  // of the closing "m", or the text's length
  };
  // The first character of a code never ends it. In "\x1b[1;;32mB" the second code starts at the
  // second ";", runs to the "m" at 7 and is the text ";32", which reads as 0; so the codes are 1
  // and 0, and 32 is lost.
  const Case cases[] = {
      {"the entries' colour", "\x1b[32mText", {32}, 4},
      {"the Saturday label", "\x1b[0;32;40mSamstag", {0, 32, 40}, 9},
      {"the character after the escape is passed over", "\x1bm32mA", {32}, 4},
      {"an empty code reads as 0 and is ended by the next \";\" or \"m\" after it", "\x1b[1;;32mB", {1, 0}, 7},
      {"an \"m\" right after the passed-over character does not end the code", "\x1b[mXYmA", {0}, 5},
      {"characters after a code's number belong to it", "\x1b[32xyz;zz36mA", {32, 0}, 12},
      {"a code is read from its first ten characters", "\x1b[00000000032mB", {3}, 13},
      {"a code is read as a number: blanks skipped, hexadecimal", "\x1b[3 2;&H24m", {32, 36}, 10},
      {"half to even", "\x1b[31.5m", {32}, 6},
      {"unclosed: the codes up to the end", "\x1b[1;32;7", {1, 32, 7}, 8},
      {"a last \";\"", "\x1b[31;", {31}, 5},
      {"escape and one character", "\x1b[", {}, 2},
      {"escape alone", "\x1b", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Int16> codes;
    const std::size_t end = ReadColourSequence(c.text, 0, [&codes](Int16 code) { codes.push_back(code); });
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(end, c.end);
  }
}

// Codes are handed over one by one as they are read, so 1 and 36 have arrived when 40000, above
// the Int16 limit of 32767, throws.
TEST(ReadColourSequence, ARefusedCodeThrowsAfterTheCodesBeforeIt) {
  std::vector<Int16> codes;
  try {
    ReadColourSequence("\x1b[1;36;40000mA", 0, [&codes](Int16 code) { codes.push_back(code); });
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, ErrorNumber::kOverflow);
  }
  EXPECT_EQ(codes, (std::vector<Int16>{1, 36}));
}

// The colour forms the renderer knows, each with the bytes it writes of them
// (the renderer's own test holds its plain output to AppendVisibleBytes).
struct VisibleCase {
  const char* text;
  const char* visible;
  // Empty when every code in the text is accepted.
  std::optional<ErrorNumber> refused;
};

// Sequences are cut out bytewise: one standing between the two bytes of an umlaut vanishes and the
// bytes join again. With a refused code the visible part stops before its sequence, so
// "AB\x1b[40000mC" gives "AB" and no "C". 32767.5 overflows because half to even takes it to
// 32768.
const VisibleCase kVisibleCases[] = {
    {"", "", {}},
    {"ohne Farbe \x81", "ohne Farbe \x81", {}},
    {"   \x1b[0;31mSonntag  7. 4.2024\x1b[36m KW 14\x1b[32m Anna 50 ", "   Sonntag  7. 4.2024 KW 14 Anna 50 ", {}},
    {"\x1b[1;32mA\x1b[40mB\x1b[0mC", "ABC", {}},
    {"\x1bm32mA\x1b;36mB\x1b\x1b"
     "31mC",
     "ABC",
     {}},
    {"\x1b[1;;32mB", "B", {}},
    {"\x1b[mXYmA", "A", {}},
    {"\x1b[32xyz;zz36mA", "A", {}},
    {"gr\xC3\x1b[32m\xBCn", "gr\xC3\xBCn", {}},
    {"A\x1b[1;32;7", "A", {}},
    {"A\x1b", "A", {}},
    {"B\x1b[", "B", {}},
    {"C\x1b[31;", "C", {}},
    {"AB\x1b[40000mC", "AB", ErrorNumber::kOverflow},
    {"\x1b[32mA\x1b[1;-32769mB", "A", ErrorNumber::kOverflow},
    {"X\x1b[32767.5m", "X", ErrorNumber::kOverflow},
    {"Y\x1b[1.5%m", "Y", ErrorNumber::kTypeMismatch},
};

std::optional<ErrorNumber> NumberOf(const std::optional<Failure>& failure) {
  if (!failure) return std::nullopt;
  return failure->number;
}

TEST(AppendVisibleBytes, AllButTheColourSequencesUpToARefusedCode) {
  for (const VisibleCase& c : kVisibleCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    // The "<" already in the text shows that the function appends and keeps what was there.
    std::string visible = "<";
    const std::optional<Failure> failure = AppendVisibleBytes(visible, c.text);
    EXPECT_EQ(visible, std::string("<") + c.visible);
    EXPECT_EQ(NumberOf(failure), c.refused);
  }
}

TEST(RefusedColourCode, TheFailureThatPrintingMeets) {
  for (const VisibleCase& c : kVisibleCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const std::optional<Failure> refused = RefusedColourCode(c.text);
    EXPECT_EQ(NumberOf(refused), c.refused);
  }
  // The place tells which step refused the code: "1.5%" fails while the number is read, as "%"
  // demands a whole number, whereas 40000 reads well and fails only when rounded to Int16.
  const std::optional<Failure> typeMark = RefusedColourCode("Y\x1b[1.5%m");
  ASSERT_TRUE(typeMark.has_value());
  EXPECT_EQ(typeMark->place, FailurePlace::kNumberIntegerMark);
  EXPECT_EQ(RefusedColourCode("\x1b[40000m")->place, FailurePlace::kColourCodeRounding);
}

// The result runs from the escape character through the closing "m", or to the end of the text if
// unclosed, and includes codes after the refused one. Accepted sequences before or after it are
// left out, and a text without a refused code gives an empty result.
TEST(RefusedColourSequence, TheWholeSequenceThatHoldsTheRefusedCode) {
  struct Case {
    const char* text;
    const char* sequence;
  };
  const Case cases[] = {
      {"Anna", ""},
      {"\x1b[32mAnna\x1b[0;31m", ""},
      {"AB\x1b[40000mC", "\x1b[40000m"},
      {"\x1b[32mA\x1b[1;-32769;36mB", "\x1b[1;-32769;36m"},
      {"\x1bm99999mA", "\x1bm99999m"},
      {"\x1b[m;99999mA", "\x1b[m;99999m"},
      {"Y\x1b[1.5%m\x1b[32m", "\x1b[1.5%m"},
      {"X\x1b[0;99999", "\x1b[0;99999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(RefusedColourSequence(c.text), c.sequence);
  }
}

}  // namespace
}  // namespace tagesblick
