// How a byte looks on the screen: its code page 437 glyph, as UTF-8.
#pragma once

#include <string_view>

namespace tagesblick {

// The UTF-8 form of the code page 437 glyph of `byte`, control bytes included
// (1 is a smiling face, 127 a house), so that no byte acts as a control.
std::string_view Cp437Glyph(unsigned char byte);

}  // namespace tagesblick
