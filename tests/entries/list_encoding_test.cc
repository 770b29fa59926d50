/*
 * Checks how the bytes of a list are judged to be UTF-8, code page 437, Windows-1252 or a mix.
 * Whole lists go through ListEncodingOf, whose judgement is asked both for a verdict and for the
 * encoding to write; the line counts behind it and the classing of single lines by LineKindOf are
 * checked apart.
 */
#include "entries/list_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tagesblick {
namespace {

// The verdict can name four results, but each case is written in one of two encodings: the
// Windows-1252 list gives kCodePage437. In a mixed list the more frequent kind of line decides,
// and one line of each gives UTF-8.
TEST(ListEncodingOf, JudgesTheListByItsLines) {
  struct Case {
    const char* name;
    std::string bytes;
    EncodingVerdict verdict;
    ListEncoding written;
  };
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: "\xE4" joined to "fer" would read the f and e as part of the number.
  const Case cases[] = {
      {"new or empty", "", EncodingVerdict::kUtf8, ListEncoding::kUtf8},
      {"plain ASCII, DOS line ends", "01.01. Neujahr\r\n99.12.\r\n", EncodingVerdict::kUtf8, ListEncoding::kUtf8},
      {"UTF-8", "03.01.1958 Onkel J\xC3\xBCrgen\n", EncodingVerdict::kUtf8, ListEncoding::kUtf8},
      {"a byte order mark and ASCII",
       "\xEF\xBB\xBF"
       "01.01. A\n",
       EncodingVerdict::kUtf8, ListEncoding::kUtf8},
      {"code page 437", "03.01.1958 Onkel J\x81rgen\r\n24.12. Hei\xE1 \x84\r\n", EncodingVerdict::kCodePage437,
       ListEncoding::kCodePage437},
      // A stray byte makes the line code page 437, whatever else it holds.
      {"UTF-8 and code page 437 in one line", "\x81\x84\x94 \xC3\xBC\r\n", EncodingVerdict::kCodePage437,
       ListEncoding::kCodePage437},
      {"one UTF-8 line, three code page 437 lines",
       "01.01. J\xC3\xBCrgen\r\n02.01. K\x84the\r\n03.01. M\x81ller\r\n04.01. Sch\x94n\r\n", EncodingVerdict::kMixed,
       ListEncoding::kCodePage437},
      {"as many of each: UTF-8", "01.01. J\xC3\xBCrgen\n02.01. K\x84the\n", EncodingVerdict::kMixed,
       ListEncoding::kUtf8},
      {"Windows-1252",
       "20.06.1970 K\xE4the Sch\xE4"
       "fer\r\n21.06.1970 Gro\xDF\r\n",
       EncodingVerdict::kWindows1252, ListEncoding::kCodePage437},
      {"Windows-1252 umlauts beside UTF-8 lines: mixed", "01.01. J\xC3\xBCrgen\n02.01. K\xE4the\n",
       EncodingVerdict::kMixed, ListEncoding::kUtf8},
      // A box sign of code page 437 alone, not next to a letter.
      {"code page 437 with a line drawn", "; \xC4\xC4\xC4\xC4\r\n01.01. J\x81rgen\r\n", EncodingVerdict::kCodePage437,
       ListEncoding::kCodePage437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodingJudgement judged = ListEncodingOf(c.bytes);
    EXPECT_EQ(judged.Verdict(), c.verdict);
    EXPECT_EQ(judged.Written(), c.written);
  }
}

TEST(ListEncodingOf, CountsEachKindOfLine) {
  // The ASCII line enters neither count, and the last line counts although it has no line end. One
  // UTF-8 line against two others makes UTF-8 the minority.
  const EncodingJudgement judged = ListEncodingOf("01.01. J\xC3\xBCrgen\n02.01. K\x84the\n; ASCII\n03.01. M\x81ller");
  EXPECT_EQ(judged.utf8Lines, 1u);
  EXPECT_EQ(judged.otherLines, 2u);
  EXPECT_EQ(judged.Minority(), LineKind::kUtf8);
}

// One broken sequence makes the whole line kOther, even when a valid one stands before it.
TEST(LineKindOf, ByTheBytesAbove127) {
  EXPECT_EQ(LineKindOf("05.03.1960 Anna"), LineKind::kAscii);
  EXPECT_EQ(LineKindOf("05.03.1960 J\xC3\xBCrgen \xE2\x82\xAC"), LineKind::kUtf8);
  EXPECT_EQ(LineKindOf("05.03.1960 J\x81rgen"), LineKind::kOther);
  EXPECT_EQ(LineKindOf("J\xC3\xBCrgen \xC3"), LineKind::kOther);  // a sequence cut off
  EXPECT_EQ(LineKindOf("\xED\xA0\x80"), LineKind::kOther);        // a surrogate
}

}  // namespace
}  // namespace tagesblick
