// The ASCII questions every room asks of a byte or a text: digit, letter,
// upper or lower case, a hexadecimal digit's value, blanks at the ends, the
// same letters in any case. Bytes above 127 are never letters here: an
// umlaut's bytes depend on the encoding.
#pragma once

#include <algorithm>
#include <string_view>

namespace tagesblick {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 0 to 15 for 0-9, A-F and a-f; -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `text` without the blanks and tabs at both ends.
constexpr std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether `a` and `b` differ at most in the case of their ASCII letters.
constexpr bool SameLettersAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Whether `text` ends in `word`, the case of ASCII letters aside.
constexpr bool EndsWithAnyCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && SameLettersAnyCase(text.substr(text.size() - word.size()), word);
}

}  // namespace tagesblick
