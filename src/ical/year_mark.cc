#include "ical/year_mark.h"

#include <algorithm>

namespace tagesblick {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` is lower-case ASCII.
bool SameLetters(std::string_view text, std::string_view word) {
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) { return AsciiLower(a) == b; });
}

bool EndsWith(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && SameLetters(text.substr(text.size() - word.size()), word);
}

bool Holds(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (AsciiLower(text[at]) == word.front() && SameLetters(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

}  // namespace

bool IsAnniversary(std::string_view shown) {
  const std::size_t from = std::min(shown.find_first_not_of(' '), shown.size());
  const std::string_view text = shown.substr(from);
  const std::string_view firstWord = text.substr(0, text.find(' '));
  if (EndsWith(firstWord, "tag") && !EndsWith(firstWord, "geburtstag")) return true;
  if (SameLetters(text.substr(0, std::min<std::size_t>(text.size(), 8)), "ereignis")) return true;
  return Holds(text, "hochzeit");
}

}  // namespace tagesblick
