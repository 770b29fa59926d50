// Finding the bytes that the line rules look at (CR, LF, NUL and byte 26)
// eight at a time: most lines hold no byte that low but their end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_words.h"
#include "text/vector_bytes.h"

namespace tagesblick {

inline constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z

inline constexpr bool IsLineRuleByte(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\0' || static_cast<unsigned char>(byte) == kEndOfFileMark;
}

// The bytes of `word` below 27 (NUL, LF, CR and 26 all are), each marked by
// its high bit, exactly: no byte carries into its neighbour.
constexpr std::uint64_t LowByteMarks(std::uint64_t word) {
  constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7F;
  return ~(((word & kLowSeven) + kEveryByte * (0x80 - (kEndOfFileMark + 1))) | word) & kHighBits;
}

static_assert(LowByteMarks(0x1B1A0D0A00204141) == 0x0080808080000000, "26, CR, LF and NUL; not ESC or a blank");

// The position of the first CR, LF, NUL or byte 26 in `bytes`, or its size
// when there is none. A tab or another control byte only slows it down.
inline std::size_t FirstLineRuleByte(std::string_view bytes) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  std::size_t at = 0;
  while (at + sizeof(std::uint64_t) <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    std::uint64_t marks = LowByteMarks(word);
    while (marks != 0) {
      const std::size_t low = at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      if (IsLineRuleByte(bytes[low])) return low;
      marks &= marks - 1;
    }
    at += sizeof word;
  }
  for (; at < bytes.size(); ++at) {
    if (IsLineRuleByte(bytes[at])) return at;
  }
  return bytes.size();
}

inline constexpr std::size_t kMaskedBytes = 64;

// One bit for each of the 64 bytes from `bytes` on, set where the byte lies
// below 27: the places where a line may end or a rule may apply. Computed
// without a branch per byte, so that lines are found by counting zero bits.
// This form takes eight bytes at a time; LowByteMask below uses SSE2 where
// the machine has it.
inline std::uint64_t LowByteMaskByWords(const char* bytes) {
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < kMaskedBytes / 8; ++part) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * part, sizeof word);
    mask |= GatherHighBits(LowByteMarks(word)) << (8 * part);
  }
  return mask;
}

inline std::uint64_t LowByteMask(const char* bytes) {
#if defined(__SSE2__)
  // Unsigned comparison through the signed one: flip the top bit of both sides.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>((kEndOfFileMark + 1) ^ 0x80));
  const auto sixteen = [&](std::size_t part) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_xor_si128(loaded, flip), limit)));
    return std::uint64_t{bits} << (16 * part);
  };
  return sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
#else
  return LowByteMaskByWords(bytes);
#endif
}

// The first byte the line rules look at: where a line shorter than 64 bytes
// holds no other byte below 27, the first of those, found without a loop.
inline std::size_t FirstLineRuleByteOfLine(std::string_view bytes) {
  if (bytes.size() >= kMaskedBytes) {
    const std::uint64_t mask = LowByteMask(bytes.data());
    const auto first = static_cast<std::size_t>(std::countr_zero(mask));
    if (mask != 0 && IsLineRuleByte(bytes[first])) return first;
  }
  return FirstLineRuleByte(bytes);
}

// The bytes of a 64-byte block that the line rules look at, bit k for byte
// k. Blocks are classed wherever lines begin, so that no line waits for the
// end of the one before it to be found.
struct BlockClasses {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t rare = 0;  // NUL and byte 26
};

// Eight bytes at a time: the form for a machine without SSE2.
inline BlockClasses ClassesOfBlock(const char* bytes) {
  BlockClasses classes;
  for (std::size_t part = 0; part < kMaskedBytes / 8; ++part) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * part, sizeof word);
    const auto bits = [part](std::uint64_t marks) { return GatherHighBits(marks) << (8 * part); };
    classes.cr |= bits(BytesEqualTo(word, '\r'));
    classes.lf |= bits(BytesEqualTo(word, '\n'));
    classes.rare |= bits(BytesEqualTo(word, 0) | BytesEqualTo(word, kEndOfFileMark));
  }
  return classes;
}

// Whether a block holds no NUL or byte 26 and only regular line ends: in a
// DOS file each CR with an LF right after it and no other LF; in a Unix
// file no CR. Its lines then end at its CRs, or LFs, and the next begins two
// bytes, or one, later. `crBefore` is 1 when the byte before the block is a
// CR; the LF after a CR in the last byte is the next block's to show.
constexpr bool RegularBlock(BlockClasses classes, bool dos, std::uint64_t crBefore) {
  const std::uint64_t other = dos ? classes.lf ^ ((classes.cr << 1) | crBefore) : classes.cr;
  return (classes.rare | other) == 0;
}

// Writes the place of each set bit of `bits`, plus `base`, lowest first,
// from `places` on, and returns how many there are. The first two are
// written whatever their number, so that a block of one or two lines costs
// no branch; `places` needs room for two at least.
inline std::size_t WriteBitPlaces(std::uint64_t bits, std::uint32_t base, std::uint32_t* places) {
  // The top bit or'ed in spares countr_zero its test for zero; what it then
  // gives is never counted.
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const std::uint64_t rest = bits & (bits - 1);
  places[0] = base + static_cast<std::uint32_t>(std::countr_zero(bits | kTop));
  places[1] = base + static_cast<std::uint32_t>(std::countr_zero(rest | kTop));
  std::uint64_t more = rest & (rest - 1);
  if (more == 0) return (bits != 0 ? 1U : 0U) + (rest != 0 ? 1U : 0U);
  std::size_t count = 2;
  for (; more != 0; more &= more - 1) places[count++] = base + static_cast<std::uint32_t>(std::countr_zero(more));
  return count;
}

// Blocks classed at a time: enough that the loop over their lines seldom
// ends, few enough that a pass that stops early wastes little.
inline constexpr std::size_t kBatchBlocks = 32;
inline constexpr std::size_t kBatchLineEnds = kBatchBlocks * kMaskedBytes + 2;

// What LineEndsOfBlocks found.
struct BatchEnds {
  std::size_t count = 0;   // line ends written
  std::size_t blocks = 0;  // blocks classed
};

// Classes up to kBatchBlocks blocks of 64 bytes from `at` on and writes the
// place (from `at`) of the line end of each of their lines to `ends`, which
// needs room for kBatchLineEnds. Stops before the first block that is not
// RegularBlock (the byte before it counting), or that ends less than two
// bytes before `size`; and before the last one if the line after its last
// line end might not begin as regular, or with byte 26, which ends the file.
// The byte before `at` must stand in the buffer too: from 0 no block is
// classed. AVX2 does it where the processor has it.
BatchEnds LineEndsOfBlocks(const char* bytes, std::size_t at, std::size_t size, bool dos, std::uint32_t* ends);

// LineEndsOfBlocks as a processor without AVX2 runs it (SSE2 where the
// machine has it, else eight bytes at a time): the same results, and its
// twin in the tests.
BatchEnds LineEndsOfBlocksWithoutAvx2(const char* bytes, std::size_t at, std::size_t size, bool dos,
                                      std::uint32_t* ends);

}  // namespace tagesblick
