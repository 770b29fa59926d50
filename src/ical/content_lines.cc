/*
 * Writes lines piece by piece while counting the octets of the physical line, and holds the plain
 * functions that escape, unescape and unfold text. AppendText alternates between runs without
 * escapes, which Append may fold at character borders, and single escape pairs. The count has to
 * start from Begin, as both folding decisions depend on it.
 */
#include "ical/content_lines.h"

#include <cstdint>
#include <cstring>

#include "text/byte_words.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr std::string_view kFold = "\r\n ";

bool NeedsEscape(char byte) { return byte == '\\' || byte == ';' || byte == ',' || byte == '\n'; }

// The length of the run of `text` that needs no escape. Most texts need
// none, so eight bytes are looked at together.
std::size_t PlainRunLength(std::string_view text) {
  std::size_t at = 0;
  // A word is loaded only while eight bytes remain, so nothing past the end is read; the last
  // bytes are checked singly below.
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    const std::uint64_t marks = TextEscapeMarks(LoadWord(text.data() + at));
    if (marks != 0) return at + FirstMarkedByte(marks);
  }
  while (at < text.size() && !NeedsEscape(text[at])) ++at;
  return at;
}

}  // namespace

void ContentLines::Fold() {
  out.Append(kFold);
  octets = 1;  // the blank that marks the continuation
}

void ContentLines::Append(std::string_view utf8) {
  // The count never exceeds 75 here, or the subtraction would wrap. After "SUMMARY:" 67 octets are
  // left: a text of 100 ASCII bytes is cut at 67, and the other 33 follow the blank.
  while (utf8.size() > kContentLineOctets - octets) {
    std::size_t cut = kContentLineOctets - octets;
    // The first byte left for the next line must begin a character.
    while (cut > 0 && IsUtf8Continuation(utf8[cut])) --cut;
    // Bytes that are no UTF-8 at all are cut where the line is full.
    if (cut == 0 && octets == 1) cut = kContentLineOctets - octets;
    out.Append(utf8.substr(0, cut));
    utf8.remove_prefix(cut);
    Fold();
  }
  out.Append(utf8);
  octets += utf8.size();
}

void ContentLines::AppendEscape(char escaped) {
  // At 73 octets the pair just fits; at 74 it moves to the next line whole.
  if (octets + 2 > kContentLineOctets) Fold();
  const char pair[2] = {'\\', escaped == '\n' ? 'n' : escaped};
  out.Append(std::string_view(pair, 2));
  octets += 2;
}

void ContentLines::AppendText(std::string_view utf8) {
  for (;;) {
    const std::size_t plain = PlainRunLength(utf8);
    Append(utf8.substr(0, plain));
    if (plain == utf8.size()) return;
    AppendEscape(utf8[plain]);
    utf8.remove_prefix(plain + 1);
  }
}

void ContentLines::TextLine(std::string_view head, std::string_view text) {
  // The count is left alone on this path, as Begin sets it anew for the next line.
  if (head.size() + text.size() <= kContentLineOctets && PlainRunLength(text) == text.size()) {
    char* const at = out.Extend(head.size() + text.size() + kContentLineEnd.size());
    std::memcpy(at, head.data(), head.size());
    std::memcpy(at + head.size(), text.data(), text.size());
    std::memcpy(at + head.size() + text.size(), kContentLineEnd.data(), kContentLineEnd.size());
    return;
  }
  Begin(head);
  AppendText(text);
  End();
}

std::string EscapedText(std::string_view utf8) {
  std::string escaped;
  for (const char byte : utf8) {
    if (NeedsEscape(byte)) {
      escaped += '\\';
      escaped += byte == '\n' ? 'n' : byte;
    } else {
      escaped += byte;
    }
  }
  return escaped;
}

std::string UnfoldedLines(std::string_view lines) {
  std::string unfolded;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // A line end that closes the input has no byte after it and is kept.
    if (lines.substr(at, 2) == kContentLineEnd && at + 2 < lines.size() &&
        (lines[at + 2] == ' ' || lines[at + 2] == '\t')) {
      at += 2;
      continue;
    }
    unfolded += lines[at];
  }
  return unfolded;
}

bool UnescapedIcalText(std::string_view value, std::string& text) {
  text.clear();
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '\\') {
      text += value[at];
      continue;
    }
    // Stepping over the escaped byte keeps it from being read again: two backslashes and an "n"
    // give a backslash and an "n", not a line feed.
    if (++at == value.size()) return false;
    const char escaped = value[at];
    if (escaped == 'n' || escaped == 'N') {
      text += '\n';
    } else if (escaped == '\\' || escaped == ';' || escaped == ',') {
      text += escaped;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tagesblick
