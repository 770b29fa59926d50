#include "console/code_page_437.h"

#include <array>
#include <cstddef>

#include "text/byte_words.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// The code point shown for each byte. 0 is a blank; 1..31 and 127 are the
// glyphs the text screen shows for control bytes.
// One row per line of the code page.
// clang-format off
constexpr std::array<char32_t, 256> kCodePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00: ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10: ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,  // ⌂
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80: Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90: É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0: á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0: ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0: └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0: α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // ° ∙ · √ ⁿ ² ■ no-break space
};
// clang-format on

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};

// Every code point above is below U+10000, so three bytes at most.
constexpr Utf8Glyph EncodeUtf8(char32_t point) {
  Utf8Glyph glyph;
  if (point < 0x80) {
    glyph.bytes[0] = static_cast<char>(point);
    glyph.length = 1;
  } else if (point < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (point >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (point & 0x3F));
    glyph.length = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (point >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (point & 0x3F));
    glyph.length = 3;
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> EncodeAll() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = EncodeUtf8(kCodePoints[i]);
  return glyphs;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = EncodeAll();

static_assert(kGlyphs[0x9A].length == 2 && kGlyphs[0x9A].bytes[0] == '\xC3' && kGlyphs[0x9A].bytes[1] == '\x9C',
              "0x9A is U+00DC");

// The bytes of `word` that are not printable ASCII (below a blank, 127, or
// above), each marked by its high bit.
constexpr std::uint64_t UnprintableMarks(std::uint64_t word) {
  const std::uint64_t lowSeven = word & ~kHighBits;
  const std::uint64_t belowBlank = ~(lowSeven + kEveryByte * (0x80 - ' ')) & kHighBits;
  return (word & kHighBits) | belowBlank | BytesEqualTo(word, 0x7F);
}

static_assert(UnprintableMarks(0x7E7F80201F0A4120) == 0x0080800080800000, "'~' and ' ' pass; 127, 128, 31, LF do not");

std::size_t PrintableAsciiLength(std::string_view bytes) {
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    const std::uint64_t marks = UnprintableMarks(LoadWord(bytes.data() + at));
    if (marks != 0) return at + FirstMarkedByte(marks);
  }
  while (at < bytes.size() && bytes[at] >= ' ' && bytes[at] <= '~') ++at;
  return at;
}

}  // namespace

std::string_view Cp437Glyph(unsigned char byte) {
  const Utf8Glyph& glyph = kGlyphs[byte];
  return {glyph.bytes.data(), glyph.length};
}

void AppendShownAsUtf8(std::string& shown, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Printable ASCII is its own glyph, and most texts are nothing else.
    const std::size_t plain = at + PrintableAsciiLength(bytes.substr(at));
    shown.append(bytes.substr(at, plain - at));
    at = plain;
    if (at == bytes.size()) break;
    const std::size_t length = Utf8SequenceLength(bytes, at);
    const bool c1Control = length == 2 && bytes[at] == '\xC2' && static_cast<unsigned char>(bytes[at + 1]) <= 0x9F;
    if (length > 0 && !c1Control) {
      shown.append(bytes.substr(at, length));
      at += length;
    } else {
      shown.append(Cp437Glyph(static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
}

std::string ShownAsUtf8(std::string_view bytes) {
  std::string shown;
  AppendShownAsUtf8(shown, bytes);
  return shown;
}

}  // namespace tagesblick
