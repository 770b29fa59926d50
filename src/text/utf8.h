// UTF-8 in text that may as well be code page 437: a byte run counts as
// UTF-8 only where it forms one valid multi-byte sequence. The one reading
// of a sequence (its length, its code point) and the one way a character is
// written as UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// The byte order mark as UTF-8, which editors on Windows put before a file's
// first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the sequence that `lead` begins: 2 to 4 for C2 to F4, 0 for
// a byte that begins none (ASCII, a continuation byte, C0, C1, F5 to FF).
constexpr std::size_t Utf8LengthAfterLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

constexpr bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length (2 to 4) of the valid UTF-8 multi-byte sequence that begins at
// `at`, or 0 when none begins there. Overlong forms, surrogates and values
// past U+10FFFF are not valid, nor is a sequence cut off by the end.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

// Whether `start`, a lead byte and fewer bytes than its sequence takes, may
// still become a valid sequence when the right bytes follow.
bool Utf8MayContinue(std::string_view start);

// A character read from UTF-8 and the bytes it takes.
struct Utf8Character {
  char32_t code = 0;
  std::size_t length = 0;  // 0: no character begins here
};

// The character at `at`: an ASCII byte, or a sequence that
// Utf8SequenceLength finds valid; length 0 for any other byte and at the end.
Utf8Character DecodeUtf8At(std::string_view bytes, std::size_t at);

// U+0080 to U+009F: a terminal acts on these, so they are never shown as
// they stand.
constexpr bool IsC1Control(char32_t code) { return code >= 0x80 && code <= 0x9F; }

// The first `count` characters of `bytes`, where a valid multi-byte sequence
// is one character and every other byte is one.
std::string FirstCharacters(std::string_view bytes, std::size_t count);

// The size in bytes of FirstCharacters(bytes, count).
std::size_t LengthOfFirstCharacters(std::string_view bytes, std::size_t count);

// The UTF-8 form of one character, for tables made at compile time.
struct Utf8Bytes {
  std::array<char, 4> bytes{};
  std::size_t length = 0;

  constexpr std::string_view View() const { return {bytes.data(), length}; }
};

// The UTF-8 form of `code` (below U+110000).
constexpr Utf8Bytes EncodedUtf8(char32_t code) {
  Utf8Bytes encoded;
  const auto put = [&encoded](char32_t byte) { encoded.bytes[encoded.length++] = static_cast<char>(byte); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return encoded;
}

// Appends the UTF-8 form of `code` (below U+110000).
inline void AppendUtf8(std::string& text, char32_t code) { text += EncodedUtf8(code).View(); }

}  // namespace tagesblick
