// An entry's text as a calendar shows it: the characters that the terminal
// shows for its bytes, as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// Appends to `shown` the visible characters of `bytes`: colour sequences
// left out as redirected output leaves them out, code page 437 bytes as
// their glyphs, UTF-8 as it stands. A colour code that the renderer refuses
// ends the text there, as it ends the listing's line.
void AppendShownText(std::string& shown, std::string_view bytes);

// Room that PutShownText needs for a text of `size` bytes: a byte shows as
// at most three, and eight are stored at once.
constexpr std::size_t ShownTextRoom(std::size_t size) { return 3 * size + 8; }

// What AppendShownText appends for a text without ESC, stored from `at`
// (room for ShownTextRoom(bytes.size())) in one pass over the bytes; gives
// the end of it, or nullptr for a text holding ESC, which takes the
// renderer. `mayEscape` is set when a byte may need a TEXT escape.
char* PutShownText(char* at, std::string_view bytes, bool& mayEscape);

}  // namespace tagesblick
