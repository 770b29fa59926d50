// Terminal output read back as a person sees it: rows of cells, each one
// character and the palette colour it is shown in, and a console that keeps
// its output in memory for that. Strict, so that any byte a terminal could act
// on shows up as a failure rather than a cell.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_console.h"

namespace tagesblick {

inline constexpr int kDefaultColour = 7;  // the terminal's own colour stands for light grey

struct Cell {
  std::string glyph;  // one character, UTF-8
  int colour = kDefaultColour;
  bool operator==(const Cell&) const = default;
};

using ScreenRow = std::vector<Cell>;

// A console of `mode` that keeps its output in memory, to be read back.
inline TextConsole CapturedConsole(ConsoleMode mode) {
  TextConsole console;
  console.mode = mode;
  return console;
}

// Splits terminal output into rows at each "\n"; the bytes after the last
// "\n" form the last row, which is empty when the output ends with a line
// end. SGR foreground codes (30-37, 90-97, 39, 0 or none) colour the cells
// after them; cursor home and erase display are passed over. Throws
// std::invalid_argument for any other escape sequence or SGR code, a control
// byte, a C1 control, or bytes that are not valid UTF-8.
std::vector<ScreenRow> DecodeScreen(std::string_view terminalBytes);

// One cell of `colour` for each UTF-8 character of `glyphs`.
ScreenRow CellsOf(std::string_view glyphs, int colour);

// The glyphs of a row joined, for readable failure messages.
std::string GlyphsOf(const ScreenRow& row);

std::ostream& operator<<(std::ostream& out, const Cell& cell);

}  // namespace tagesblick
