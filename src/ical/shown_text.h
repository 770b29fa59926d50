// An entry's text as a calendar shows it: the characters that the terminal
// shows for its bytes, as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "console/text_console.h"

namespace tagesblick {

// Appends to `shown` the visible characters of `bytes`: colour sequences
// left out as redirected output leaves them out (the renderer's own reading
// of them, on `scratch`, a plain console that keeps its output), code page
// 437 bytes as their glyphs, UTF-8 as it stands. A colour code that the
// renderer refuses ends the text there, as it ends the listing's line.
void AppendShownText(std::string& shown, std::string_view bytes, TextConsole& scratch);

// A plain console that keeps what is written to it, for AppendShownText.
TextConsole ScratchConsole();

}  // namespace tagesblick
