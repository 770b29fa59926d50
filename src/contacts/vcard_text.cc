#include "contacts/vcard_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/ascii.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves open read as the
// C1 controls of the same number, which a name turns into a blank.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t Windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte};
}

// The code point of the valid UTF-8 sequence of `length` bytes at `at`.
char32_t DecodedSequence(std::string_view bytes, std::size_t at, std::size_t length) {
  constexpr std::array<unsigned char, 5> kLeadMask = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(bytes[at]) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
  return code;
}

bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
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
    const std::size_t length = charset == VcardCharset::kUtf8 ? Utf8SequenceLength(bytes, at) : 0;
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    AppendUtf8(text, charset == VcardCharset::kLatin1 ? char32_t{byte} : Windows1252(byte));
    ++at;
  }
  return text;
}

std::string UnescapedText(std::string_view text, bool commaIsBlank) {
  const bool plainAlready = std::none_of(text.begin(), text.end(),
                                         [commaIsBlank](char c) { return c == '\\' || (c == ',' && commaIsBlank); });
  if (plainAlready) return std::string(text);
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' && commaIsBlank) {
      plain += ' ';
    } else if (c != '\\' || i + 1 == text.size()) {
      plain += c;
    } else {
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
    if (c < ' ' || c > '~' || (c == ' ' && before == ' ')) return false;
    before = c;
  }
  return true;
}

std::string NameForLine(std::string_view utf8) {
  if (FitForLine(utf8)) return std::string(utf8);
  std::string name;
  name.reserve(utf8.size());
  bool blankPending = false;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    // ASCII, most of a name, needs no decoding.
    const std::size_t length = byte < 0x80 ? 1 : std::max<std::size_t>(1, Utf8SequenceLength(utf8, at));
    const char32_t code = length == 1 ? char32_t{byte} : DecodedSequence(utf8, at, length);
    if (IsControl(code) || code == ' ') {
      blankPending = true;
    } else {
      if (blankPending && !name.empty()) name += ' ';
      blankPending = false;
      if (length == 1) {
        name += utf8[at];
      } else {
        name.append(utf8.substr(at, length));
      }
    }
    at += length;
  }
  return name;
}

}  // namespace tagesblick
