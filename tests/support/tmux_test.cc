// The pane reader that the terminal tests rely on: what tmux writes for
// colours must come out as the palette colours a person sees.
#include "support/tmux.h"

#include <gtest/gtest.h>

namespace tagesblick::testing {
namespace {

TEST(ParsePaneCapture, ColoursAsTmuxWritesThem) {
  struct Case {
    const char* name;
    const char* capture;
    const char* text;
    const char* colours;
  };
  const Case cases[] = {
      {"normal and bright", "a\x1b[32mb\x1b[92mc\x1b[36md\x1b[96me\x1b[31mf\x1b[91mg", "abcdefg", "72A3B4C"},
      {"default after a colour", "\x1b[32mx\x1b[39my\x1b[31m \x1b[0mz", "xy z", "2747"},
      {"indexed palette colour", "\x1b[38;5;9mr\x1b[38;5;200ms", "rs", "C?"},
      {"UTF-8 glyphs take one column each", "\x1b[32m\xe2\x98\xba\xc3\x9f\x1b[39m!", "\xe2\x98\xba\xc3\x9f!", "227"},
      {"trailing blanks in the default colour dropped", "ab   \x1b[32m \x1b[39m   ", "ab    ", "777772"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaneScreen screen = ParsePaneCapture(c.capture);
    EXPECT_EQ(screen.Text(0), c.text);
    EXPECT_EQ(screen.Colours(0), c.colours);
  }
}

TEST(ParsePaneCapture, ColourCarriesIntoTheNextRow) {
  // tmux writes a change of attributes only where one happens, not per row.
  const PaneScreen screen = ParsePaneCapture("\x1b[36mab\ncd\x1b[39me\n");
  ASSERT_EQ(screen.rows.size(), 2U);
  EXPECT_EQ(screen.Colours(0), "33");
  EXPECT_EQ(screen.Colours(1), "337");
  EXPECT_FALSE(screen.rows[1][1].defaultColour);
  EXPECT_TRUE(screen.rows[1][2].defaultColour);
}

TEST(ParsePaneCapture, BoldAndBackgroundKeptApart) {
  const PaneScreen screen = ParsePaneCapture("\x1b[1m\x1b[31ma\x1b[0m\x1b[39m\x1b[49mb\x1b[44mc\x1b[49md");
  ASSERT_EQ(screen.rows.size(), 1U);
  const auto& row = screen.rows[0];
  ASSERT_EQ(row.size(), 4U);
  EXPECT_TRUE(row[0].bold);
  EXPECT_EQ(row[0].colour, 4);
  EXPECT_FALSE(row[1].bold);
  EXPECT_TRUE(row[1].defaultColour);
  EXPECT_TRUE(row[2].background);
  EXPECT_FALSE(row[3].background);
}

}  // namespace
}  // namespace tagesblick::testing
