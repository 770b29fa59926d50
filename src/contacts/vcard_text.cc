/*
 * Turns the raw bytes of a vCard value into text in steps that build on one another, none of which
 * keeps state. QuotedPrintableBytes yields bytes still in the file's charset, so TextAsUtf8 has to
 * follow it, with the charset that CharsetFromName told. UnescapedVcardText can bring in line
 * breaks, which NameForLine then turns into blanks, so a name for a list line goes through that
 * last.
 */
#include "contacts/vcard_text.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/utf8.h"
#include "text/windows_1252.h"

namespace tagesblick {
namespace {

// C0 and C1 controls, DEL and the Unicode line and paragraph separators: a
// name turns each into a blank.
bool IsControl(char32_t code) {
  return code < 0x20 || code == 0x7F || IsC1Control(code) || code == 0x2028 || code == 0x2029;
}

}  // namespace

VcardCharset CharsetFromName(std::string_view name) {
  if (SameLettersAnyCase(name, "ISO-8859-1") || SameLettersAnyCase(name, "ISO8859-1") ||
      SameLettersAnyCase(name, "LATIN1")) {
    return VcardCharset::kLatin1;
  }
  if (SameLettersAnyCase(name, "WINDOWS-1252") || SameLettersAnyCase(name, "CP1252") ||
      SameLettersAnyCase(name, "ISO-8859-15")) {
    return VcardCharset::kWindows1252;
  }
  return VcardCharset::kUtf8;
}

std::string QuotedPrintableBytes(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value, so a "=4" at its end stays as written. "=C3" gives 12
    // * 16 + 3 = 195, one byte that may be only part of a character.
    if (value[i] == '=' && i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 &&
        HexDigitValue(value[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2]));
      i += 2;
    } else {
      bytes += value[i];
    }
  }
  return bytes;
}

std::string TextAsUtf8(std::string_view bytes, VcardCharset charset) {
  // ASCII bytes mean the same in all three charsets, so such a value needs no conversion.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++at;
      continue;
    }
    // Length 0 sends the byte to the single-byte reading below: every byte from 0x80 up in the
    // other two charsets, and one that begins no valid sequence in UTF-8.
    const std::size_t length = charset == VcardCharset::kUtf8 ? Utf8SequenceLength(bytes, at) : 0;
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    AppendUtf8(text, charset == VcardCharset::kLatin1 ? char32_t{byte} : Windows1252Character(byte));
    ++at;
  }
  return text;
}

std::string UnescapedVcardText(std::string_view text, bool commaIsBlank) {
  const bool plainAlready = std::none_of(text.begin(), text.end(),
                                         [commaIsBlank](char c) { return c == '\\' || (c == ',' && commaIsBlank); });
  if (plainAlready) return std::string(text);
  std::string plain;
  plain.reserve(text.size());
  // Going byte by byte is sound in UTF-8, where the bytes of a longer character are 0x80 or more
  // and so equal no backslash or comma.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' && commaIsBlank) {
      plain += ' ';
    } else if (c != '\\' || i + 1 == text.size()) {
      plain += c;
    } else {
      // The escaped character is consumed here, so "\," keeps its comma even with commaIsBlank,
      // and the second backslash of "\\" begins no new escape.
      const char next = text[++i];
      if (next == 'n' || next == 'N') {
        plain += '\n';
      } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
        plain += next;
      } else {  // not an escape: both stay
        plain += c;
        plain += next;
      }
    }
  }
  return plain;
}

bool FitForLine(std::string_view utf8) {
  if (utf8.empty()) return true;
  if (utf8.front() == ' ' || utf8.back() == ' ') return false;
  char before = 0;
  for (const char c : utf8) {
    // The two comparisons also refuse bytes from 0x80 up, whether char is signed (below the blank)
    // or unsigned (above "~").
    if (c < ' ' || c > '~' || (c == ' ' && before == ' ')) return false;
    before = c;
  }
  return true;
}

std::string NameForLine(std::string_view utf8) {
  if (FitForLine(utf8)) return std::string(utf8);
  std::string name;
  name.reserve(utf8.size());
  // A blank is only noted, and written once a further character follows: runs shrink to one, and
  // blanks at either end are not written at all.
  bool blankPending = false;
  for (std::size_t at = 0; at < utf8.size();) {
    Utf8Character character = DecodeUtf8At(utf8, at);
    // A byte that is no UTF-8 (none leaves TextAsUtf8) counts as itself.
    if (character.length == 0) character = {static_cast<unsigned char>(utf8[at]), 1};
    const auto [code, length] = character;
    if (IsControl(code) || code == ' ') {
      blankPending = true;
    } else {
      if (blankPending && !name.empty()) name += ' ';
      blankPending = false;
      name.append(utf8.substr(at, length));
    }
    at += length;
  }
  return name;
}

}  // namespace tagesblick
