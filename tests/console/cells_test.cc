/*
 * Pins which cells DecodeScreen makes of the output it accepts, and which bytes it must refuse.
 */
#include "console/cells.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace tagesblick {
namespace {

TEST(DecodeScreen, ColoursAndRows) {
  // Code 91 gives 4 + 8 = 12. In "34;39" the later code wins, so D has colour 7, and the closing
  // 32 has no cell left to colour.
  const std::vector<ScreenRow> rows = DecodeScreen("\x1b[H\x1b[2JA\x1b[91m\xC3\x9C\n\x1b[0mC\x1b[34;39mD\x1b[32m");
  const std::vector<ScreenRow> expected = {
      {{"A", 7}, {"\xC3\x9C", 12}},
      {{"C", 7}, {"D", 7}},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(DecodeScreen("x\n"), (std::vector<ScreenRow>{{{"x", 7}}, {}}));
}

TEST(DecodeScreen, RejectsWhatATerminalWouldActOn) {
  // C0 AF is an overlong form, ED A0 80 a surrogate.
  const std::string_view cases[] = {
      "\x01",         "\r",       "\x7f", "\x1b[1m",  "\x1b[41m",     "\x1b[31",
      "\x1b]0;t\x07", "\xC2\x85", "\xC3", "\xC0\xAF", "\xED\xA0\x80",
  };
  for (const std::string_view bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_THROW(DecodeScreen(bytes), std::invalid_argument);
  }
}

}  // namespace
}  // namespace tagesblick
