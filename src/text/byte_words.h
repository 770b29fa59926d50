// Looking at eight bytes at once: a text's bytes loaded as one 64-bit word,
// each byte that matches marked by its high bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tagesblick {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The eight bytes from `bytes` on, the first of them as the word's first byte
// in memory.
inline std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The bytes of `word` equal to `byte`, each marked by its high bit, exactly:
// no byte carries into its neighbour.
constexpr std::uint64_t BytesEqualTo(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kEveryByte * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

static_assert(BytesEqualTo(0x2600002627252600, '&') == 0x8000008000008000);
static_assert(BytesEqualTo(0x0D0A0D1A00800D0D, '\r') == 0x8000800000008080);
static_assert(BytesEqualTo(0x1B80FF1A1C001B1B, 0x1B) == 0x8000000000008080);

// The bytes of `word` that are not printable ASCII (below a blank, 127, or
// above), each marked by its high bit.
constexpr std::uint64_t NotPrintableAsciiMarks(std::uint64_t word) {
  const std::uint64_t lowSeven = word & ~kHighBits;
  const std::uint64_t belowBlank = ~(lowSeven + kEveryByte * (0x80 - ' ')) & kHighBits;
  return (word & kHighBits) | belowBlank | BytesEqualTo(word, 0x7F);
}

static_assert(NotPrintableAsciiMarks(0x7E7F80201F0A4120) == 0x0080800080800000,
              "'~' and ' ' pass; 127, 128, 31, LF do not");

// The high bits of the eight bytes of `marks` as the eight low bits, byte k
// as bit k. The partial products of the multiplication never overlap.
constexpr std::uint64_t GatherHighBits(std::uint64_t marks) { return ((marks >> 7) * 0x0102040810204080) >> 56; }

static_assert(GatherHighBits(0x8000000000000080) == 0x81 && GatherHighBits(0x0000800000008000) == 0x22);

// The place in memory order of the first marked byte; `marks` is not 0.
constexpr std::size_t FirstMarkedByte(std::uint64_t marks) {
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(marks) : std::countl_zero(marks);
  return static_cast<std::size_t>(bit) / 8;
}

}  // namespace tagesblick
