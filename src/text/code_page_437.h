// How a byte looks on the screen: its code page 437 glyph, as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// The UTF-8 form of the code page 437 glyph of `byte`, control bytes included
// (1 is a smiling face, 127 a house), so that no byte acts as a control.
std::string_view Cp437Glyph(unsigned char byte);

// How the character at `at` shows, as UTF-8, and how many bytes of `bytes`
// it takes: a valid UTF-8 multi-byte sequence (not a C1 control) as it
// stands, any other byte as its glyph.
struct ShownCharacter {
  std::string_view utf8;
  std::size_t length = 1;
};
ShownCharacter ShownCharacterAt(std::string_view bytes, std::size_t at);

// Bytes as a terminal shows them, as UTF-8 text: a valid UTF-8 multi-byte
// sequence as its character (but not a C1 control), every other byte as its
// glyph. For texts that leave the program outside the console.
std::string ShownAsUtf8(std::string_view bytes);

// ShownAsUtf8(bytes) appended to `shown`.
void AppendShownAsUtf8(std::string& shown, std::string_view bytes);

}  // namespace tagesblick
