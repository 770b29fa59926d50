#include "console/print_coloured.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_words.h"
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

// The palette colour that a colour code selects at normal intensity, or -1
// for a code without one.
constexpr Int16 ColourOfCode(Int16 code) {
  switch (code) {
    case 31: return 4;
    case 32: return 2;
    case 36: return 3;
    default: return -1;
  }
}

// Visible characters not yet handed to the console. The stretches between
// sequences are gathered for as long as the colour stays the same and then
// handed on as one run: a line costs the console a run or two, not one for
// every stretch.
struct Gathered {
  static constexpr std::size_t kRoom = 256;
  std::array<char, kRoom + sizeof(std::uint64_t)> bytes;  // a word is stored whole
  std::size_t size = 0;
};

void HandOn(TextConsole& console, Gathered& gathered) {
  if (gathered.size == 0) return;
  ConsoleWriteRun(console, std::string_view(gathered.bytes.data(), gathered.size));
  gathered.size = 0;
}

// Without a jump per code: the codes of a line change from one sequence to
// the next, and a jump through a table would often be mispredicted.
void ApplyCode(TextConsole& console, Int16 code, Int16& intensity, Gathered& gathered) {
  if (code == 0 || code == 1) intensity = static_cast<Int16>(8 * code);
  const Int16 colour = ColourOfCode(code);
  if (colour < 0) return;
  const Int16 selected = Wrap16(colour + intensity);
  // What is gathered was written in the colour before.
  if (selected != console.foreground) HandOn(console, gathered);
  ConsoleSetForeground(console, selected);
}

// Consumes the sequence whose escape character stands at `at`. Returns the
// position of its closing "m", or the text's length when the text ends first.
std::size_t ConsumeSequence(TextConsole& console, std::string_view text, std::size_t at, Int16& intensity,
                            Gathered& gathered) {
  std::size_t p = at + 2;  // the escape character and the one after it
  while (p < text.size()) {
    const Code code = CodeAt(text, p);
    ApplyCode(console, code.value, intensity, gathered);
    p = code.end;
    if (p >= text.size() || text[p] == 'm') return p;
    ++p;  // past the ";"
  }
  return text.size();
}

// Gathers the characters from `from` up to the next escape character and
// gives its position, or the text's size. Eight bytes are copied and looked
// at together; the copy may run past the escape, as the room allows.
std::size_t GatherUpToEscape(TextConsole& console, std::string_view text, std::size_t from, Gathered& gathered) {
  std::size_t p = from;
  for (; p + sizeof(std::uint64_t) <= text.size(); p += sizeof(std::uint64_t)) {
    if (gathered.size > Gathered::kRoom) HandOn(console, gathered);
    const std::uint64_t word = LoadWord(text.data() + p);
    std::memcpy(gathered.bytes.data() + gathered.size, &word, sizeof word);
    const std::uint64_t escapes = BytesEqualTo(word, kEscape);
    if (escapes != 0) {
      const std::size_t before = FirstMarkedByte(escapes);
      gathered.size += before;
      return p + before;
    }
    gathered.size += sizeof word;
  }
  for (; p < text.size() && text[p] != kEscape; ++p) {
    if (gathered.size == gathered.bytes.size()) HandOn(console, gathered);
    gathered.bytes[gathered.size++] = text[p];
  }
  return p;
}

void PrintGathering(TextConsole& console, std::string_view text, Gathered& gathered) {
  Int16 intensity = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t escape = GatherUpToEscape(console, text, p, gathered);
    if (escape == text.size()) break;
    p = ConsumeSequence(console, text, escape, intensity, gathered) + 1;
  }
  HandOn(console, gathered);
}

}  // namespace

void PrintColoured(TextConsole& console, const ColouredText& text) {
  Gathered gathered;
  try {
    PrintGathering(console, text, gathered);
  } catch (...) {
    // The characters ahead of a failing code count as written.
    HandOn(console, gathered);
    throw;
  }
  ConsoleEndLine(console);
}

}  // namespace tagesblick
