/*
 * Reads terminal bytes strictly into rows of coloured cells. DecodeScreen walks the bytes once and
 * carries the current colour across characters and line ends until another SGR code changes it.
 * CharacterLength checks and measures each character, and ColourOfSgrCode turns each code into a
 * palette colour. What they do not accept ends in Reject, whose exception discards the rows read
 * so far. CellsOf builds a row of one colour with the same character check.
 */
#include "console/cells.h"

#include <cstddef>
#include <stdexcept>

namespace tagesblick {
namespace {

// Palette colour of SGR 30 + i: the terminal counts red, green, blue as bits
// 0, 1, 2, the palette blue, green, red.
constexpr int kPaletteOfSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Being noreturn, it can end a function that has a result to give. Callers pass as `at` the place
// where the character or escape sequence begins, not the byte at fault.
[[noreturn]] void Reject(std::string_view why, std::size_t at) {
  throw std::invalid_argument(std::string(why) + " at byte " + std::to_string(at));
}

int ColourOfSgrCode(std::string_view code, std::size_t at) {
  if (code.empty()) return kDefaultColour;
  int value = 0;
  for (const char c : code) {
    if (c < '0' || c > '9') Reject("non-digit in SGR code", at);
    value = value * 10 + (c - '0');
    // Checked after each digit, so value is at most 1000 before the next multiplication and cannot
    // overflow however many digits come.
    if (value > 1000) Reject("SGR code too large", at);
  }
  if (value == 0 || value == 39) return kDefaultColour;
  if (value >= 30 && value <= 37) return kPaletteOfSgr[value - 30];
  if (value >= 90 && value <= 97) return kPaletteOfSgr[value - 90] + 8;
  Reject("SGR code " + std::to_string(value) + " is not a foreground colour", at);
}

// The length of the UTF-8 character at `at`; rejects what a strict decoder
// must not accept.
std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07u;
  } else {
    Reject("byte that begins no UTF-8 character", at);
  }
  if (bytes.size() - at < length) Reject("truncated UTF-8 character", at);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) Reject("missing UTF-8 continuation byte", at);
    point = (point << 6) | (next & 0x3Fu);
  }
  // Indexed by length: C0 AF decodes to 0x2F, which is below 0x80 and so belongs in a single byte.
  constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length]) Reject("overlong UTF-8 form", at);
  // The lead byte tests let F5 to F7 through; F5 80 80 80 gives 0x140000 and is stopped here.
  if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) Reject("not a Unicode scalar value", at);
  if (point >= 0x80 && point <= 0x9F) Reject("C1 control", at);
  return length;
}

}  // namespace

std::vector<ScreenRow> DecodeScreen(std::string_view terminalBytes) {
  // One row exists from the start, so rows.back() is valid before any line end and empty input
  // gives one empty row.
  std::vector<ScreenRow> rows(1);
  int colour = kDefaultColour;
  std::size_t at = 0;
  while (at < terminalBytes.size()) {
    const char byte = terminalBytes[at];
    if (byte == '\n') {
      rows.emplace_back();
      ++at;
    } else if (byte == '\x1b') {
      if (terminalBytes.substr(at, 3) == "\x1b[H") {
        at += 3;
      } else if (terminalBytes.substr(at, 4) == "\x1b[2J") {
        at += 4;
      } else {
        if (terminalBytes.substr(at, 2) != "\x1b[") Reject("escape without \"[\"", at);
        // The "m" may lie well beyond some other sequence; anything but digits and semicolons in
        // between is then refused by ColourOfSgrCode.
        const std::size_t end = terminalBytes.find('m', at + 2);
        if (end == std::string_view::npos) Reject("escape sequence without \"m\"", at);
        std::string_view parameters = terminalBytes.substr(at + 2, end - at - 2);
        // Each code of the sequence takes effect in turn.
        while (true) {
          // "34;39" sets colour 1, then 7. Empty parameters still make one pass and give the
          // default colour.
          const std::size_t semicolon = parameters.find(';');
          colour = ColourOfSgrCode(parameters.substr(0, semicolon), at);
          if (semicolon == std::string_view::npos) break;
          parameters.remove_prefix(semicolon + 1);
        }
        at = end + 1;
      }
    } else {
      const auto value = static_cast<unsigned char>(byte);
      if (value < 0x20 || value == 0x7F) Reject("control byte", at);
      const std::size_t length = CharacterLength(terminalBytes, at);
      rows.back().push_back(Cell{std::string(terminalBytes.substr(at, length)), colour});
      at += length;
    }
  }
  return rows;
}

ScreenRow CellsOf(std::string_view glyphs, int colour) {
  ScreenRow row;
  for (std::size_t at = 0; at < glyphs.size();) {
    const std::size_t length = CharacterLength(glyphs, at);
    row.push_back(Cell{std::string(glyphs.substr(at, length)), colour});
    at += length;
  }
  return row;
}

std::string GlyphsOf(const ScreenRow& row) {
  std::string glyphs;
  for (const Cell& cell : row) glyphs += cell.glyph;
  return glyphs;
}

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << '"' << cell.glyph << "\"/" << cell.colour;
}

}  // namespace tagesblick
