// The renderer of coloured text: it consumes the colour sequences and
// selects console colours instead.
#pragma once

#include "console/text_console.h"
#include "text/coloured_text.h"

namespace tagesblick {

// Writes the visible characters of `text`, applies its colour codes (0 and 1
// set the intensity for later colour codes of the same text; 31, 32 and 36
// select red, green and cyan) and ends the line once. A code that
// RefusedColourCode names throws its failure, after the characters before it.
void PrintColoured(TextConsole& console, const ColouredText& text);

}  // namespace tagesblick
