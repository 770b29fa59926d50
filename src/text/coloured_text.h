// Coloured text: visible characters with colour sequences between them
// (escape, one passed-over character, codes separated by ";", "m"). Here is
// the one reading of where a sequence begins and ends and what its codes
// read as, for the renderer that draws them and for the texts that leave
// them out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {

using ColouredText = std::string;

inline constexpr char kColourEscape = '\x1b';

// A code of a colour sequence and where it ends: at the ";" or "m" after
// it, or at the text's end.
struct ColourCode {
  Int16 value = 0;
  std::size_t end = 0;
};

// The code that begins at `at`, read by the number rules from at most ten
// characters, a code of up to four digits closed by ";" or "m" plainly as
// its digits. Its end is looked for from its second character on, so a ";"
// or "m" that begins it does not end it. Throws error 6 for a number beyond
// the 16-bit range, error 13 for a type mark that the number does not fit.
ColourCode ColourCodeByNumberRules(std::string_view text, std::size_t at);

// ColourCodeByNumberRules, with one or two digits, as in every sequence of
// the program's own lines, read here when the text goes on past them.
// Inline, as the renderer calls it for every sequence.
constexpr ColourCode ColourCodeAt(std::string_view text, std::size_t at) {
  const auto digit = [text](std::size_t p) { return static_cast<unsigned>(static_cast<unsigned char>(text[p])) - '0'; };
  const auto closes = [text](std::size_t p) { return text[p] == ';' || text[p] == 'm'; };
  if (at + 2 < text.size() && digit(at) < 10) {
    if (closes(at + 1)) return {static_cast<Int16>(digit(at)), at + 1};
    if (digit(at + 1) < 10 && closes(at + 2)) return {static_cast<Int16>(10 * digit(at) + digit(at + 1)), at + 2};
  }
  return ColourCodeByNumberRules(text, at);
}

// Reads the colour sequence whose escape character stands at `at`: the
// escape and the character after it are passed over, then come codes
// separated by ";" up to an "m". Hands each code to `onCode` as it is read,
// so that the codes before a refused one have taken effect when it throws.
// Gives the position of the closing "m", or the text's length when the text
// ends first.
template <typename OnCode>
constexpr std::size_t ReadColourSequence(std::string_view text, std::size_t at, OnCode&& onCode) {
  std::size_t p = at + 2;
  while (p < text.size()) {
    const ColourCode code = ColourCodeAt(text, p);
    onCode(code.value);
    p = code.end;
    if (p >= text.size() || text[p] == 'm') return p;
    ++p;  // past the ";"
  }
  return text.size();
}

// Appends to `visible` the bytes of `text` that the renderer writes: all but
// its colour sequences, up to a code that the renderer refuses. Gives that
// code's failure, or nothing.
std::optional<Failure> AppendVisibleBytes(std::string& visible, std::string_view text);

// The failure that the renderer meets in `text`, where a colour code's
// number is refused: error 6 beyond the 16-bit range, error 13 for a type
// mark that the number does not fit ("1.5%"). Nothing when it prints.
std::optional<Failure> RefusedColourCode(std::string_view text);

// The colour sequence of `text` that holds the code RefusedColourCode
// names, from its escape character through its "m", or to the text's end;
// empty when every code reads.
std::string_view RefusedColourSequence(std::string_view text);

}  // namespace tagesblick
