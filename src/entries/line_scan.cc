/*
 * Scans a list file for line ends 64 bytes at a time, so that the caller gets the places of many
 * lines from one call. Each block is first reduced to a bit mask of its line ends and a verdict on
 * its regularity; the mask is then unpacked into places counted from the start of the scan. The
 * loop exists once, as a template over a form that supplies those two steps, and stops at the
 * first irregular block. The processor chooses the form at run time, the kind of file a
 * compile-time flag.
 */
#include "entries/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/vector_bytes.h"

namespace tagesblick {
namespace {

// A block as LineEndsOfBlocks needs it: RegularBlock, and the line ends of
// the file's kind.
struct BlockEnds {
  // Bit k stands for byte k: the CRs of a DOS file, the LFs of a Unix file. Used only where
  // `regular` holds.
  std::uint64_t ends = 0;
  bool regular = false;
};

// The vector forms compare each byte with the one before it, loaded a byte
// early: a DOS block is regular where its LFs are the bytes after its CRs,
// and the block before needs no looking at.
struct PortableForm {
  template <bool kDos>
  static BlockEnds Of(const char* block) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i endOfFile = _mm_set1_epi8(static_cast<char>(kEndOfFileMark));
    // Gathers the faults of all four parts; one byte left non-zero makes the whole block
    // irregular.
    __m128i other = _mm_setzero_si128();
    std::uint64_t ends = 0;
    const auto sixteen = [&](std::size_t part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      other = _mm_or_si128(other,
                           _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, endOfFile)));
      if constexpr (kDos) {
        // For part 0 this reads block[-1], which is why no scan may start at place 0.
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part - 1));
        // The xor leaves a mark where just one side holds: a lone LF gives FF ^ 00, a CR before
        // another byte 00 ^ FF, a proper pair FF ^ FF = 0. A CR in the block's last byte is not
        // judged here.
        other = _mm_or_si128(other, _mm_xor_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(before, cr)));
      } else {
        other = _mm_or_si128(other, _mm_cmpeq_epi8(bytes, cr));
      }
      const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, kDos ? cr : lf)));
      ends |= std::uint64_t{marks} << (16 * part);
    };
    sixteen(0);
    sixteen(1);
    sixteen(2);
    sixteen(3);
    return {ends, _mm_movemask_epi8(other) == 0};
#else
    const BlockClasses classes = ClassesOfBlock(block);
    return {kDos ? classes.cr : classes.lf, RegularBlock(classes, kDos, block[-1] == '\r' ? 1 : 0)};
#endif
  }

  static std::size_t Write(std::uint64_t bits, std::uint32_t base, std::uint32_t* places) {
    return WriteBitPlaces(bits, base, places);
  }
};

// Classes blocks until one is irregular or too few bytes remain, then looks at the two bytes
// behind the last block and gives that block back if they might spoil the next line.
template <typename Form, bool kDos>
[[gnu::always_inline]] inline BatchEnds LineEndsOfKind(const char* bytes, std::size_t at, std::size_t size,
                                                       std::uint32_t* ends) {
  // Two bytes past each block must stand in the buffer: the LF after a CR
  // in its last byte, and the first byte of the line after.
  const std::size_t whole = at > 0 && size >= at + 2 ? (size - at - 2) / kMaskedBytes : 0;
  // With at = 100 and size = 230, (230 - 100 - 2) / 64 gives 2 blocks, up to byte 227, and leaves
  // bytes 228 and 229 to look at.
  const std::size_t blocks = std::min(kBatchBlocks, whole);
  BatchEnds batch;
  std::size_t countBefore = 0;  // of the last block classed
  for (; batch.blocks < blocks; ++batch.blocks) {
    const BlockEnds block = Form::template Of<kDos>(bytes + at + batch.blocks * kMaskedBytes);
    if (!block.regular) break;
    countBefore = batch.count;
    // Bit 5 of block 3 is written as 3 * 64 + 5 = 197. Two slots are written even for a block
    // without line ends, and the next block overwrites those not counted.
    batch.count += Form::Write(block.ends, static_cast<std::uint32_t>(batch.blocks * kMaskedBytes), ends + batch.count);
  }
  if (batch.blocks > 0) {
    const auto* const after = reinterpret_cast<const unsigned char*>(bytes + at + batch.blocks * kMaskedBytes);
    // After a CR in the block's last byte the next line begins at after[1], after an LF there at
    // after[0]. Both are tested in either case, which at worst gives up a block needlessly.
    if (after[0] == kEndOfFileMark || after[1] == kEndOfFileMark || (kDos && after[-1] == '\r' && after[0] != '\n')) {
      // One step back is enough: the block dropped was itself regular, so the line that begins in
      // it after the previous block's last line end starts as it should.
      --batch.blocks;
      batch.count = countBefore;
    }
  }
  return batch;
}

template <typename Form>
[[gnu::always_inline]] inline BatchEnds LineEndsWith(const char* bytes, std::size_t at, std::size_t size, bool dos,
                                                     std::uint32_t* ends) {
  // Turns the flag into a template argument, so that the loop need not test it for each block.
  if (dos) return LineEndsOfKind<Form, true>(bytes, at, size, ends);
  return LineEndsOfKind<Form, false>(bytes, at, size, ends);
}

#if defined(TAGESBLICK_AVX2)
// The bytes of a block 32 at a time.
struct Avx2Form {
  template <bool kDos>
  __attribute__((target("avx2"))) static BlockEnds Of(const char* block) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i endOfFile = _mm256_set1_epi8(static_cast<char>(kEndOfFileMark));
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    __m256i other = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(first, _mm256_setzero_si256()), _mm256_cmpeq_epi8(first, endOfFile)),
        _mm256_or_si256(_mm256_cmpeq_epi8(second, _mm256_setzero_si256()), _mm256_cmpeq_epi8(second, endOfFile)));
    if constexpr (kDos) {
      const __m256i firstBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block - 1));
      const __m256i secondBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 31));
      other = _mm256_or_si256(
          other, _mm256_or_si256(_mm256_xor_si256(_mm256_cmpeq_epi8(first, lf), _mm256_cmpeq_epi8(firstBefore, cr)),
                                 _mm256_xor_si256(_mm256_cmpeq_epi8(second, lf), _mm256_cmpeq_epi8(secondBefore, cr))));
    } else {
      other = _mm256_or_si256(other, _mm256_or_si256(_mm256_cmpeq_epi8(first, cr), _mm256_cmpeq_epi8(second, cr)));
    }
    const __m256i end = kDos ? cr : lf;
    // The cast to 32 unsigned bits keeps a mark on byte 31 from spreading its sign over the upper
    // half.
    const std::uint64_t ends =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, end)))} |
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(second, end)))} << 32;
    return {ends, _mm256_testz_si256(other, other) != 0};
  }

  // WriteBitPlaces with a population count at hand.
  __attribute__((target("bmi,popcnt"))) static std::size_t Write(std::uint64_t bits, std::uint32_t base,
                                                                 std::uint32_t* places) {
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    const auto count = static_cast<std::size_t>(std::popcount(bits));
    // Clears the lowest set bit; 0 stays 0, so an empty mask needs no branch.
    std::uint64_t rest = bits & (bits - 1);
    places[0] = base + static_cast<std::uint32_t>(std::countr_zero(bits | kTop));
    places[1] = base + static_cast<std::uint32_t>(std::countr_zero(rest | kTop));
    if (count > 2) {
      // Drops the second place, already written: for bits 0, 1 and 3 set, only bit 3 is left for
      // the loop.
      rest &= rest - 1;
      for (std::size_t i = 2; i < count; ++i, rest &= rest - 1) {
        places[i] = base + static_cast<std::uint32_t>(std::countr_zero(rest));
      }
    }
    return count;
  }
};

// The target attribute must cover those of Avx2Form's methods, or they could not be inlined into
// the loop here.
__attribute__((target("avx2,bmi,popcnt"))) BatchEnds LineEndsAvx2(const char* bytes, std::size_t at, std::size_t size,
                                                                  bool dos, std::uint32_t* ends) {
  return LineEndsWith<Avx2Form>(bytes, at, size, dos, ends);
}
#endif

}  // namespace

BatchEnds LineEndsOfBlocks(const char* bytes, std::size_t at, std::size_t size, bool dos, std::uint32_t* ends) {
#if defined(TAGESBLICK_AVX2)
  // Asked at run time, because a processor without AVX2 would fault on these instructions.
  if (HasAvx2()) return LineEndsAvx2(bytes, at, size, dos, ends);
#endif
  return LineEndsWith<PortableForm>(bytes, at, size, dos, ends);
}

BatchEnds LineEndsOfBlocksWithoutAvx2(const char* bytes, std::size_t at, std::size_t size, bool dos,
                                      std::uint32_t* ends) {
  return LineEndsWith<PortableForm>(bytes, at, size, dos, ends);
}

}  // namespace tagesblick
