#include "ical/shown_text.h"

#include <bit>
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

namespace {

// The next up to eight bytes of `bytes` from `from` on, as one word with
// the first of them lowest, zero above the `count` that there are. Near the
// end the last eight bytes are loaded and shifted, so that no byte is
// looked at one by one but in a text shorter than a word.
std::uint64_t WordFrom(std::string_view bytes, std::size_t from, std::size_t& count) {
  const std::size_t left = bytes.size() - from;
  if (left >= sizeof(std::uint64_t)) {
    count = sizeof(std::uint64_t);
    return LoadWord(bytes.data() + from);
  }
  count = left;
  if (bytes.size() >= sizeof(std::uint64_t)) {
    return LoadWord(bytes.data() + bytes.size() - sizeof(std::uint64_t)) >> (8 * (sizeof(std::uint64_t) - left));
  }
  std::uint64_t word = 0;
  for (std::size_t i = left; i-- > 0;) word = (word << 8) | static_cast<unsigned char>(bytes[from + i]);
  return word;
}

}  // namespace

char* PutShownText(char* at, std::string_view bytes, bool& mayEscape) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  std::uint64_t escapes = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t count = 0;
    const std::uint64_t word = WordFrom(bytes, from, count);
    const std::uint64_t present = count == sizeof word ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    std::memcpy(at, &word, sizeof word);  // the printable ASCII among them stand as they are
    escapes |= TextEscapeMarks(word);     // the zero bytes above are none
    const std::uint64_t marks = NotPrintableAsciiMarks(word) & present;
    const std::size_t plain = marks == 0 ? count : FirstMarkedByte(marks);
    at += plain;
    from += plain;
    if (marks == 0) continue;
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
