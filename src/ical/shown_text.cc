#include "ical/shown_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "ical/content_lines.h"
#include "text/byte_words.h"
#include "text/code_page_437.h"
#include "text/coloured_text.h"
#include "text/vector_bytes.h"

namespace tagesblick {

void AppendShownText(std::string& shown, std::string_view bytes) {
  if (bytes.find(kColourEscape) == std::string_view::npos) {
    AppendShownAsUtf8(shown, bytes);
    return;
  }
  // The visible bytes are shown together, as redirected output holds
  // them: a UTF-8 character may have bytes on both sides of a sequence.
  std::string visible;
  AppendVisibleBytes(visible, bytes);  // up to a refused code, as the listing shows the line
  AppendShownAsUtf8(shown, visible);
}

namespace {

// The next up to eight bytes of `bytes` from `from` on, as one word with
// the first of them lowest, zero above the `count` that there are. Near the
// end the last eight bytes are loaded and shifted, so that no byte is
// looked at one by one but in a text shorter than a word.
std::uint64_t WordFrom(std::string_view bytes, std::size_t from, std::size_t& count) {
  const std::size_t left = bytes.size() - from;
  if (left >= sizeof(std::uint64_t)) {
    count = sizeof(std::uint64_t);
    return LoadWord(bytes.data() + from);
  }
  count = left;
  if (bytes.size() >= sizeof(std::uint64_t)) {
    return LoadWord(bytes.data() + bytes.size() - sizeof(std::uint64_t)) >> (8 * (sizeof(std::uint64_t) - left));
  }
  std::uint64_t word = 0;
  for (std::size_t i = left; i-- > 0;) word = (word << 8) | static_cast<unsigned char>(bytes[from + i]);
  return word;
}

#if defined(__SSE2__)
// Of the sixteen bytes from `from` on, bit k set where byte k is no
// printable ASCII, and where it may need a TEXT escape.
struct SixteenMarks {
  unsigned unprintable = 0;
  unsigned escapes = 0;
};

SixteenMarks MarksOfSixteen(const char* from) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  // As signed bytes, all from 128 on lie below the blank too. A line feed
  // is no printable ASCII, so it never stands as itself.
  const __m128i unprintable =
      _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  const __m128i escaped =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))),
                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  return {static_cast<unsigned>(_mm_movemask_epi8(unprintable)), static_cast<unsigned>(_mm_movemask_epi8(escaped))};
}
#endif

// The character at `from`, which is no printable ASCII, stored at `at`;
// false for ESC.
bool PutCharacter(char*& at, std::string_view bytes, std::size_t& from) {
  if (bytes[from] == kColourEscape) return false;
  const ShownCharacter character = ShownCharacterAt(bytes, from);
  std::memcpy(at, character.utf8.data(), character.utf8.size());
  at += character.utf8.size();
  from += character.length;
  return true;
}

}  // namespace

char* PutShownText(char* at, std::string_view bytes, bool& mayEscape) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  std::uint64_t escapes = 0;
  std::size_t from = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time; the last ones as the end of the text's last
  // sixteen, so that no byte is looked at twice.
  if (bytes.size() >= 16) {
    unsigned escapeMarks = 0;
    while (from < bytes.size()) {
      const std::size_t left = std::min<std::size_t>(bytes.size() - from, 16);
      SixteenMarks marks;
      if (left == 16) {
        marks = MarksOfSixteen(bytes.data() + from);
        std::memcpy(at, bytes.data() + from, 16);
      } else {
        marks = MarksOfSixteen(bytes.data() + bytes.size() - 16);
        marks.unprintable >>= 16 - left;
        marks.escapes >>= 16 - left;
        std::memcpy(at, bytes.data() + from, left);
      }
      escapeMarks |= marks.escapes;
      const std::size_t plain =
          marks.unprintable == 0 ? left : static_cast<std::size_t>(std::countr_zero(marks.unprintable));
      at += plain;
      from += plain;
      if (marks.unprintable != 0 && !PutCharacter(at, bytes, from)) return nullptr;
    }
    mayEscape = mayEscape || escapeMarks != 0;
    return at;
  }
#endif
  while (from < bytes.size()) {
    std::size_t count = 0;
    const std::uint64_t word = WordFrom(bytes, from, count);
    const std::uint64_t present = count == sizeof word ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    std::memcpy(at, &word, sizeof word);  // the printable ASCII among them stand as they are
    escapes |= TextEscapeMarks(word);     // the zero bytes above are none
    const std::uint64_t marks = NotPrintableAsciiMarks(word) & present;
    const std::size_t plain = marks == 0 ? count : FirstMarkedByte(marks);
    at += plain;
    from += plain;
    if (marks != 0 && !PutCharacter(at, bytes, from)) return nullptr;
  }
  mayEscape = mayEscape || escapes != 0;
  return at;
}

}  // namespace tagesblick
