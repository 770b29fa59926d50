#include "console/print_coloured.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/failure.h"
#include "text/int16.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Without a jump per code: the codes of a line change from one sequence to
// the next, and a jump through a table would often be mispredicted.
void ApplyCode(TextConsole& console, Int16 code, Int16& intensity) {
  if (code == 0 || code == 1) intensity = static_cast<Int16>(8 * code);
  const Int16 colour = ColourOfCode(code);
  if (colour >= 0) ConsoleSetForeground(console, Wrap16(colour + intensity));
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

// The position of the first escape character at or after `from`, or the
// text's size. Runs between sequences are short, so the bytes are compared
// sixteen at a time in place rather than through a library call.
std::size_t NextEscape(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
  const __m128i escape = _mm_set1_epi8(kEscape);
  const auto escapesAt = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, escape)));
  };
  const auto firstOf = [](unsigned found) { return static_cast<std::size_t>(std::countr_zero(found)); };
  constexpr std::size_t kWidth = 16;
  if (text.size() >= kWidth) {
    for (; from + kWidth <= text.size(); from += kWidth) {
      const unsigned found = escapesAt(from);
      if (found != 0) return from + firstOf(found);
    }
    if (from >= text.size()) return text.size();
    // The last sixteen bytes, of which those before `from` are looked at already.
    const std::size_t last = text.size() - kWidth;
    const unsigned found = escapesAt(last) >> (from - last);
    return found != 0 ? from + firstOf(found) : text.size();
  }
#endif
  while (from < text.size() && text[from] != kEscape) ++from;
  return from;
}

}  // namespace

void PrintColoured(TextConsole& console, const ColouredText& text) {
  const std::string_view view = text;
  Int16 intensity = 0;
  std::size_t p = 0;
  while (p < view.size()) {
    const std::size_t escape = NextEscape(view, p);
    if (escape > p) ConsoleWriteRun(console, view.substr(p, escape - p));
    if (escape == view.size()) break;
    p = ConsumeSequence(console, view, escape, intensity) + 1;
  }
  ConsoleEndLine(console);
}

}  // namespace tagesblick
