/*
 * Checks the glyph of each code page 437 byte in three ways: chosen examples, printable ASCII as
 * itself, and a pass over all 256 bytes for width and repeats. Control bytes have visible glyphs
 * here, or a blank for 0x00, so none of them reaches the output as a control character.
 */
#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/cells.h"

namespace tagesblick {
namespace {

TEST(Cp437Glyph, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    std::string_view glyph;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x1B, "←"}, {0x1F, "▼"},      {0x20, " "},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"}, {0x9A, "Ü"}, {0x9E, "₧"},      {0xB3, "│"},
      {0xC3, "├"}, {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xEC, "∞"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph);
  }
}

TEST(Cp437Glyph, PrintableAsciiIsItself) {
  // Stops before 0x7F, which has a glyph of its own.
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(byte)), std::string(1, static_cast<char>(byte)));
  }
}

TEST(Cp437Glyph, EveryByteIsOneVisibleCharacterAndOnlyZeroRepeatsAnother) {
  std::set<std::string> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string glyph(Cp437Glyph(static_cast<unsigned char>(byte)));
    // CellsOf throws on control characters and on invalid UTF-8.
    EXPECT_EQ(CellsOf(glyph, 7).size(), 1u);
    seen.insert(glyph);
  }
  // 0xFF gives U+00A0, whose UTF-8 bytes differ from a plain blank's, so it adds to the count.
  EXPECT_EQ(seen.size(), 255u);  // 0 is shown as a blank, like 32
}

}  // namespace
}  // namespace tagesblick
