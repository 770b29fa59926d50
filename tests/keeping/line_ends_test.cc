/*
 * Runs MendLineEnds over a table and compares the mended bytes, the number of line ends changed
 * and the kind found. In a DOS list a lone LF and a lone CR each become CR LF; in a Unix list CR
 * LF loses its CR and a lone CR stays.
 */
#include "keeping/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace tagesblick {
namespace {

using std::string_literals::operator""s;

TEST(MendLineEnds, TheFirstLineEndDecides) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string mended;
    std::size_t count;
    LineEnds lineEnds;
  };
  // Where a C follows byte 26 the literal is split, as the C would be read as one more hexadecimal
  // digit. The s suffix keeps the bytes after a NUL, which a plain literal would drop.
  const Case cases[] = {
      {"DOS list with two lines added by echo >>", "24.12. A\r\n15.08.1990 B\n20.09.1991 C\n",
       "24.12. A\r\n15.08.1990 B\r\n20.09.1991 C\r\n", 2, LineEnds::kDos},
      {"DOS list with a lone CR", "03.01. B\r01.01. Z\r\n", "03.01. B\r\n01.01. Z\r\n", 1, LineEnds::kDos},
      {"a lone LF after a CR LF and before a CR", "A\r\n\n\rB\r\n", "A\r\n\r\n\r\nB\r\n", 2, LineEnds::kDos},
      {"Unix list with a DOS line", "A\nB\r\nC\n", "A\nB\nC\n", 1, LineEnds::kUnix},
      {"a lone CR is part of a Unix line", "A\nB\rC\n", "A\nB\rC\n", 0, LineEnds::kUnix},
      {"one kind throughout", "A\r\nB\r\nC", "A\r\nB\r\nC", 0, LineEnds::kDos},
      {"no line end", "24.12. A", "24.12. A", 0, LineEnds::kUndecided},
      {"nothing after a byte 26 changes",
       "A\r\nB\n\x1a"
       "C\nD\r",
       "A\r\nB\r\n\x1a"
       "C\nD\r",
       1, LineEnds::kDos},
      {"a byte 26 before any line end", "A\x1a\nB\r\n", "A\x1a\nB\r\n", 0, LineEnds::kUndecided},
      {"NUL bytes stay", "A\r\nB\0\nC"s, "A\r\nB\0\r\nC"s, 1, LineEnds::kDos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MendedLineEnds result = MendLineEnds(c.bytes);
    EXPECT_EQ(result.bytes, c.mended);
    EXPECT_EQ(result.mended, c.count);
    EXPECT_EQ(result.lineEnds, c.lineEnds);
  }
}

}  // namespace
}  // namespace tagesblick
