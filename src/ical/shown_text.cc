#include "ical/shown_text.h"

#include <cstdint>
#include <cstring>

#include "console/code_page_437.h"
#include "console/print_coloured.h"
#include "ical/content_lines.h"
#include "text/byte_words.h"
#include "text/failure.h"

namespace tagesblick {

void AppendShownText(std::string& shown, std::string_view bytes, TextConsole& scratch) {
  if (bytes.find('\x1b') == std::string_view::npos) {
    AppendShownAsUtf8(shown, bytes);
    return;
  }
  scratch.output.Clear();
  std::size_t lineEnd = kPlainLineEnd.size();
  try {
    PrintColoured(scratch, ColouredText(bytes));
  } catch (const Failure&) {
    lineEnd = 0;  // the characters before the refused code stand, with no line end
  }
  const std::string_view visible = scratch.output.View();
  AppendShownAsUtf8(shown, visible.substr(0, visible.size() - lineEnd));
}

char* PutShownText(char* at, std::string_view bytes, bool& mayEscape) {
  std::uint64_t escapes = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    if (from + sizeof(std::uint64_t) <= bytes.size()) {
      const std::uint64_t word = LoadWord(bytes.data() + from);
      std::memcpy(at, &word, sizeof word);  // the printable ASCII among them stand as they are
      escapes |= TextEscapeMarks(word);
      const std::uint64_t marks = NotPrintableAsciiMarks(word);
      const std::size_t plain = marks == 0 ? sizeof word : FirstMarkedByte(marks);
      at += plain;
      from += plain;
      if (marks == 0) continue;
    } else if (const char byte = bytes[from]; byte >= ' ' && byte <= '~') {
      *at++ = byte;
      escapes |= TextEscapeMarks(static_cast<unsigned char>(byte));
      ++from;
      continue;
    }
    if (bytes[from] == '\x1b') return nullptr;
    const ShownCharacter character = ShownCharacterAt(bytes, from);
    std::memcpy(at, character.utf8.data(), character.utf8.size());
    at += character.utf8.size();
    from += character.length;
  }
  mayEscape = mayEscape || escapes != 0;
  return at;
}

TextConsole ScratchConsole() {
  TextConsole console;
  console.mode = ConsoleMode::kPlain;
  console.fd = -1;
  return console;
}

}  // namespace tagesblick
