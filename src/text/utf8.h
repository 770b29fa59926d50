// Recognising UTF-8 in text that may as well be code page 437: a byte run
// counts as UTF-8 only where it forms one valid multi-byte sequence; and the
// one way a character is written as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// The byte order mark as UTF-8, which editors on Windows put before a file's
// first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length (2 to 4) of the valid UTF-8 multi-byte sequence that begins at
// `at`, or 0 when none begins there. Overlong forms, surrogates and values
// past U+10FFFF are not valid.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

// The first `count` characters of `bytes`, where a valid multi-byte sequence
// is one character and every other byte is one.
std::string FirstCharacters(std::string_view bytes, std::size_t count);

// The size in bytes of FirstCharacters(bytes, count).
std::size_t LengthOfFirstCharacters(std::string_view bytes, std::size_t count);

// Appends the UTF-8 form of `code` (below U+110000).
void AppendUtf8(std::string& text, char32_t code);

}  // namespace tagesblick
