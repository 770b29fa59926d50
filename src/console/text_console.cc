#include "console/text_console.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "system/read_write.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// The SGR foreground code of each palette colour. The palette numbers blue,
// green and red as bits 0, 1 and 2, the terminal red, green and blue; the
// bright forms use 90-97, so no bold attribute is ever set.
constexpr std::array<int, 16> kForegroundCodes = {
    30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97,
};

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kResetAttributes = "\x1b[0m";

// Sends the selected colour ahead of a character, only when it differs from
// what the terminal shows.
void ShowForeground(TextConsole& console) {
  if (console.mode != ConsoleMode::kTerminal || console.foreground == console.shownForeground) return;
  // Colours outside the palette are taken modulo 16.
  const auto index = static_cast<std::size_t>(console.foreground & 0x0F);
  console.output += "\x1b[";
  console.output += std::to_string(kForegroundCodes[index]);
  console.output += 'm';
  console.shownForeground = console.foreground;
  console.coloured = true;
}

void AppendCharacter(TextConsole& console, std::string_view utf8) {
  ShowForeground(console);
  console.output += utf8;
}

void AppendGlyphs(TextConsole& console, std::string_view bytes) {
  for (const char byte : bytes) AppendCharacter(console, Cp437Glyph(static_cast<unsigned char>(byte)));
}

// Whether the started sequence `bytes` (its lead and at least one more byte
// of the `length` it takes) may still become a character that passes to the
// terminal.
bool MayBecomeCharacter(const std::string& bytes, std::size_t length) {
  if (bytes.size() < length) return Utf8MayContinue(bytes);
  const Utf8Character character = DecodeUtf8At(bytes, 0);
  return character.length == length && !IsC1Control(character.code);
}

// Nearly always there is nothing pending; that case stays inline.
inline void FlushPendingGlyph(TextConsole& console) {
  if (!console.pendingGlyph.empty()) ConsoleShowPendingBytes(console);
}

// Terminal output: a byte either joins a UTF-8 sequence being collected or is
// shown as its code page 437 glyph.
void TakeByte(TextConsole& console, char byte) {
  std::string& pending = console.pendingGlyph;
  if (pending.empty()) {
    if (Utf8LengthAfterLead(static_cast<unsigned char>(byte)) == 0) {
      AppendGlyphs(console, std::string_view(&byte, 1));
    } else {
      pending = byte;
    }
    return;
  }
  pending += byte;
  const std::size_t length = Utf8LengthAfterLead(static_cast<unsigned char>(pending[0]));
  if (!MayBecomeCharacter(pending, length)) {
    // The lead stands alone; the bytes after it may begin a sequence of their own.
    const std::string rest = pending.substr(1);
    const char lead = pending[0];
    pending.clear();
    AppendGlyphs(console, std::string_view(&lead, 1));
    for (const char later : rest) TakeByte(console, later);
    return;
  }
  if (pending.size() == length) {
    AppendCharacter(console, pending);
    pending.clear();
  }
}

}  // namespace

void ConsoleShowPendingBytes(TextConsole& console) {
  const std::string pending = std::move(console.pendingGlyph);
  console.pendingGlyph.clear();
  AppendGlyphs(console, pending);
}

ConsoleMode ChooseConsoleMode(bool outputIsTerminal, const char* term, const char* noColor, bool utf8Text) {
  if (!outputIsTerminal) return utf8Text ? ConsoleMode::kUtf8Text : ConsoleMode::kPlain;
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return ConsoleMode::kDumbTerminal;
  if (noColor != nullptr && noColor[0] != '\0') return ConsoleMode::kTerminalNoColour;
  return ConsoleMode::kTerminal;
}

void DropTrailingBlanks(TextConsole& console) {
  const std::string_view bytes = console.output.View();
  std::size_t kept = bytes.size();
  while (kept > 0 && bytes[kept - 1] == ' ') --kept;
  console.output.KeepFirst(kept);
}

void ConsoleClear(TextConsole& console) {
  if (console.mode != ConsoleMode::kTerminal && console.mode != ConsoleMode::kTerminalNoColour) return;
  FlushPendingGlyph(console);
  console.output += kClearScreen;
}

void ConsoleWrite(TextConsole& console, char character) {
  if (console.mode == ConsoleMode::kPlain) {
    console.output += character;
  } else {
    TakeByte(console, character);
  }
}

void ConsoleWriteGlyphs(TextConsole& console, std::string_view characters) {
  for (const char character : characters) TakeByte(console, character);
}

namespace {

// Writes the first `count` bytes of the output to `fd`, and drops them. On
// a failed write every byte is dropped: none can be delivered any more, and
// a later flush must not try them again.
void WriteOut(TextConsole& console, std::size_t count) {
  try {
    WriteAll(console.fd, std::string_view(console.output.Data(), count));
  } catch (const SystemError&) {
    console.output.Clear();
    throw;
  }
  console.output.DropFirst(count);
}

}  // namespace

void ConsoleFlush(TextConsole& console) {
  FlushPendingGlyph(console);
  if (console.fd < 0) return;
  WriteOut(console, console.output.Size());
}

void ConsoleFlushPieces(TextConsole& console) {
  if (console.fd < 0) return;
  WriteOut(console, console.output.Size() - console.output.Size() % kConsoleFlushThreshold);
}

void ConsoleFlushFirst(TextConsole& console, std::size_t count) {
  if (console.fd < 0) return;
  WriteOut(console, count);
}

void ConsoleFinish(TextConsole& console) {
  FlushPendingGlyph(console);
  if (console.coloured) {
    console.output += kResetAttributes;
    console.coloured = false;
    console.shownForeground = kLightGrey;
  }
  ConsoleFlush(console);
}

}  // namespace tagesblick
