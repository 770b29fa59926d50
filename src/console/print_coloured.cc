#include "console/print_coloured.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/failure.h"
#include "text/int16.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::size_t kCodeWidth = 10;  // characters a code is read from

constexpr std::size_t kPlainCodeDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a code is looked for from its second character on, so a ";"
// or "m" that begins it does not end it. Gives the position of the ";" or
// "m", or the text's length.
std::size_t EndOfCode(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  while (p < text.size() && text[p] != ';' && text[p] != 'm') ++p;
  return p;
}

struct Code {
  Int16 value;
  std::size_t end;  // EndOfCode
};

// A code of up to four digits closed by ";" or "m", as every sequence of the
// program's own is, reads as plainly its digits and ends right after them;
// any other code goes through the number rules.
Code CodeAt(std::string_view text, std::size_t at) {
  const auto closes = [&text](std::size_t p) { return p < text.size() && (text[p] == ';' || text[p] == 'm'); };
  // One or two digits, as in every sequence of the program's own lines.
  if (at < text.size() && IsDigit(text[at])) {
    const int first = text[at] - '0';
    if (closes(at + 1)) return {static_cast<Int16>(first), at + 1};
    if (at + 1 < text.size() && IsDigit(text[at + 1]) && closes(at + 2)) {
      return {static_cast<Int16>(first * 10 + (text[at + 1] - '0')), at + 2};
    }
  }
  std::int32_t value = 0;
  std::size_t end = at;
  for (; end < text.size() && end - at < kPlainCodeDigits && IsDigit(text[end]); ++end) {
    value = value * 10 + (text[end] - '0');
  }
  if (end > at && closes(end)) return {static_cast<Int16>(value), end};
  return {RoundToInt16(NumberFromText(text.substr(at, kCodeWidth)), FailurePlace::kColourCodeRounding),
          EndOfCode(text, at)};
}

void ApplyCode(TextConsole& console, Int16 code, Int16& intensity) {
  switch (code) {
    case 0: intensity = 0; break;
    case 1: intensity = 8; break;
    case 31: ConsoleSetForeground(console, Wrap16(4 + intensity)); break;
    case 32: ConsoleSetForeground(console, Wrap16(2 + intensity)); break;
    case 36: ConsoleSetForeground(console, Wrap16(3 + intensity)); break;
    default: break;  // read, and of no effect
  }
}

// Consumes the sequence whose escape character stands at `at`. Returns the
// position of its closing "m", or the text's length when the text ends first.
std::size_t ConsumeSequence(TextConsole& console, std::string_view text, std::size_t at, Int16& intensity) {
  std::size_t p = at + 2;  // the escape character and the one after it
  while (p < text.size()) {
    const Code code = CodeAt(text, p);
    ApplyCode(console, code.value, intensity);
    p = code.end;
    if (p >= text.size() || text[p] == 'm') return p;
    ++p;  // past the ";"
  }
  return text.size();
}

}  // namespace

void PrintColoured(TextConsole& console, const ColouredText& text) {
  const std::string_view view = text;
  Int16 intensity = 0;
  std::size_t p = 0;
  while (p < view.size()) {
    if (view[p] == kEscape) {
      p = ConsumeSequence(console, view, p, intensity) + 1;
    } else {
      const std::size_t escape = std::min(view.find(kEscape, p), view.size());
      ConsoleWriteRun(console, view.substr(p, escape - p));
      p = escape;
    }
  }
  ConsoleEndLine(console);
}

}  // namespace tagesblick
