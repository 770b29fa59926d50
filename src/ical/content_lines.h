// Content lines of an iCalendar file: each ended by CR LF and folded so that
// no line holds more than 75 octets, never inside a UTF-8 character, and
// TEXT values with their backslash escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_words.h"
#include "text/output_bytes.h"

namespace tagesblick {

inline constexpr std::size_t kContentLineOctets = 75;  // without the CR LF
inline constexpr std::string_view kContentLineEnd = "\r\n";

// Writes content lines to the end of `out`. A line is begun with its name
// (and parameters and the colon), its value appended in pieces, and ended.
class ContentLines {
 public:
  explicit ContentLines(OutputBytes& target) : out(target) {}

  // A line that is known to fit: its octets are not counted.
  void Whole(std::string_view line) {
    out.Append(line);
    out.Append(kContentLineEnd);
  }

  // Starts a line with `head`, such as "SUMMARY:": ASCII of at most 75 octets.
  void Begin(std::string_view head) {
    out.Append(head);
    octets = head.size();
  }

  // Value octets as they stand (UTF-8), folded where the line is full.
  void Append(std::string_view utf8);

  // A TEXT value: backslash, ";" and "," escaped by a backslash, a line feed
  // written as "\n"; an escape is never folded apart.
  void AppendText(std::string_view utf8);

  void End() { out.Append(kContentLineEnd); }

  // A whole line of `head` and the TEXT value `text`: at once where it
  // needs no escape and no fold, as most lines of a list's texts.
  void TextLine(std::string_view head, std::string_view text);

 private:
  void Fold();
  void AppendEscape(char escaped);

  OutputBytes& out;
  std::size_t octets = 0;  // on the physical line being written
};

// The bytes of `word` that a TEXT value escapes, each marked by its high bit.
constexpr std::uint64_t TextEscapeMarks(std::uint64_t word) {
  return BytesEqualTo(word, '\\') | BytesEqualTo(word, ';') | BytesEqualTo(word, ',') | BytesEqualTo(word, '\n');
}

// The text that a TEXT value escapes to, without folding, byte by byte:
// the plain twin of ContentLines::AppendText, which escapes runs of words.
std::string EscapedText(std::string_view utf8);

// Undoes the folding of `lines`: each CR LF followed by a blank or a tab is
// dropped together with that one character. The plain twin of the folding
// ContentLines does as it writes, in the tests and the fuzz target.
std::string UnfoldedLines(std::string_view lines);

// Undoes the escapes of a TEXT value ("\n" and "\N" give a line feed). False
// for a backslash before any other character, or at the end.
bool UnescapedIcalText(std::string_view value, std::string& text);

}  // namespace tagesblick
