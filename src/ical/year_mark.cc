#include "ical/year_mark.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "text/ascii.h"
#include "text/byte_words.h"

namespace tagesblick {
namespace {

// Or-ing a byte with 0x20 gives a lower-case ASCII letter only for that
// letter and its upper case, so a word of letters compares in either case
// in one step.
constexpr std::uint64_t kLowerCase = 0x2020202020202020;

// The first eight bytes of `word` as LoadWord would load them.
constexpr std::uint64_t WordOf(std::string_view word) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(word[i]);
  return value;
}

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
constexpr std::uint64_t kEreignis = WordOf("ereignis");
constexpr std::uint64_t kHochzeit = WordOf("hochzeit");

bool HoldsHochzeit(std::string_view text) {
  if (text.size() < 8) return false;
  // Each "h" or "H" among eight bytes at a time, the last eight as the end
  // of the text; where one begins eight bytes that are there, those eight.
  for (std::size_t from = 0;; from = std::min(from + 8, text.size() - 8)) {
    for (std::uint64_t marks = BytesEqualTo(LoadWord(text.data() + from) | kLowerCase, 'h'); marks != 0;
         marks &= marks - 1) {
      const std::size_t at = from + FirstMarkedByte(marks);
      if (at + 8 <= text.size() && (LoadWord(text.data() + at) | kLowerCase) == kHochzeit) return true;
    }
    if (from + 8 == text.size()) return false;
  }
}

}  // namespace

bool IsAnniversary(std::string_view shown) {
  const std::size_t from = std::min(shown.find_first_not_of(' '), shown.size());
  const std::string_view text = shown.substr(from);
  const std::string_view firstWord = text.substr(0, text.find(' '));
  if (EndsWithAnyCase(firstWord, "tag") && !EndsWithAnyCase(firstWord, "geburtstag")) return true;
  if (text.size() >= 8 && (LoadWord(text.data()) | kLowerCase) == kEreignis) return true;
  return HoldsHochzeit(text);
}

}  // namespace tagesblick
