// The text screen the program writes to, and its adapter to a Linux terminal
// or to plain redirected output. Decided once at start-up; the renderer only
// calls the four operations below and never looks at the environment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "system/system_error.h"
#include "text/int16.h"
#include "text/output_bytes.h"

namespace tagesblick {

enum class ConsoleMode {
  kPlain,             // not a terminal: the bytes unchanged, lines ended by CR LF
  kTerminal,          // colours as SGR codes, bytes as code page 437 glyphs in UTF-8
  kTerminalNoColour,  // NO_COLOR: a terminal, but no colour sequences
  kDumbTerminal,      // TERM=dumb: glyphs only, no colour and no clear sequence
  kUtf8Text,          // --utf8, not a terminal: the glyphs as UTF-8 text, LF, no trailing blanks
};

// NO_COLOR and TERM as the environment holds them; null when unset.
// `utf8Text` asks for UTF-8 text where the output is not a terminal.
ConsoleMode ChooseConsoleMode(bool outputIsTerminal, const char* term, const char* noColor, bool utf8Text = false);

inline constexpr Int16 kLightGrey = 7;

struct TextConsole {
  ConsoleMode mode = ConsoleMode::kPlain;
  int fd = -1;                         // where the output goes; -1 keeps it all in `output`
  Int16 foreground = kLightGrey;       // the selected palette colour
  Int16 shownForeground = kLightGrey;  // the colour the terminal shows now
  bool coloured = false;               // a colour was sent, so the end must reset it
  std::string pendingGlyph;            // bytes that may still form one UTF-8 character
  OutputBytes output;                  // bytes not yet written to `fd`
};

// Blanks the screen and homes the cursor; nothing when the output is not a
// terminal or the terminal is dumb.
void ConsoleClear(TextConsole& console);

// One character at the cursor, in the current foreground colour.
void ConsoleWrite(TextConsole& console, char character);

// ConsoleWriteRun on a terminal, where each byte becomes a glyph.
void ConsoleWriteGlyphs(TextConsole& console, std::string_view characters);

// ConsoleWrite for each character of `characters`, in order. Inline, as the
// renderer calls it for every run of text between two colour sequences.
inline void ConsoleWriteRun(TextConsole& console, std::string_view characters) {
  if (console.mode == ConsoleMode::kPlain) {
    console.output.Append(characters);
  } else {
    ConsoleWriteGlyphs(console, characters);
  }
}

// Shows the bytes held back as the start of a UTF-8 character as glyphs.
void ConsoleShowPendingBytes(TextConsole& console);

// Selects a palette colour (0..15) for everything written after it.
inline void ConsoleSetForeground(TextConsole& console, Int16 colour) {
  // Bytes still held back were written in the colour before.
  if (!console.pendingGlyph.empty() && colour != console.foreground) ConsoleShowPendingBytes(console);
  console.foreground = colour;
}

// Hands the collected bytes to `fd`. Throws SystemError on a failed write.
void ConsoleFlush(TextConsole& console);

// Collected output is handed on at a line end in pieces of this size.
inline constexpr std::size_t kConsoleFlushThreshold = std::size_t{64} * 1024;

// Hands the collected output to `fd` in whole pieces of
// kConsoleFlushThreshold bytes and keeps the rest. Throws SystemError on a
// failed write.
void ConsoleFlushPieces(TextConsole& console);

// Hands the first `count` collected bytes to `fd` and keeps the rest.
// Throws SystemError on a failed write.
void ConsoleFlushFirst(TextConsole& console, std::size_t count);

// How plain output ends a line.
inline constexpr std::string_view kPlainLineEnd = "\r\n";

// Hands the collected output on in whole pieces once there is one; called
// at a line end. Pieces of the same size keep the writes to a file on whole
// pages, which the system takes in less time than writes that end within a
// page.
inline void ConsoleFlushWhenFull(TextConsole& console) {
  if (console.fd >= 0 && console.output.Size() >= kConsoleFlushThreshold) ConsoleFlushPieces(console);
}

// UTF-8 text ends no line in blanks: drops those at the end of the output
// back to the last line end. Output is handed on only at line ends, so the
// line being ended is still all there.
void DropTrailingBlanks(TextConsole& console);

// Moves to the start of the next line. Inline, as every listed day ends one.
inline void ConsoleEndLine(TextConsole& console) {
  if (!console.pendingGlyph.empty()) ConsoleShowPendingBytes(console);
  if (console.mode == ConsoleMode::kPlain) {
    console.output.Append(kPlainLineEnd);
  } else {
    if (console.mode == ConsoleMode::kUtf8Text) DropTrailingBlanks(console);
    console.output.Append('\n');
  }
  ConsoleFlushWhenFull(console);
}

// Restores the terminal's default attributes if a colour was sent, and
// flushes. Called once as the run ends, whatever way it ends.
void ConsoleFinish(TextConsole& console);

}  // namespace tagesblick
