#include "entries/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAGESBLICK_AVX2 1
#endif

namespace tagesblick {
namespace {

struct PortableClasses {
  static BlockClasses Of(const char* bytes) { return ClassesOfBlock(bytes); }
};

template <typename Classes, bool kDos>
[[gnu::always_inline]] inline BatchEnds LineEndsOfKind(const char* bytes, std::size_t at, std::size_t size,
                                                       std::uint64_t& crBefore, std::uint32_t* ends) {
  // Two bytes past each block must stand in the buffer: the LF after a CR
  // in its last byte, and the first byte of the line after.
  const std::size_t whole = size >= at + 2 ? (size - at - 2) / kMaskedBytes : 0;
  const std::size_t blocks = std::min(kBatchBlocks, whole);
  BatchEnds batch;
  std::uint64_t carry = crBefore;
  std::uint64_t carryBefore = carry;  // of the last block classed
  std::size_t countBefore = 0;
  for (; batch.blocks < blocks; ++batch.blocks) {
    const BlockClasses classes = Classes::Of(bytes + at + batch.blocks * kMaskedBytes);
    if (!RegularBlock(classes, kDos, carry)) break;
    carryBefore = carry;
    if constexpr (kDos) carry = classes.cr >> (kMaskedBytes - 1);
    countBefore = batch.count;
    batch.count += WriteBitPlaces(kDos ? classes.cr : classes.lf,
                                  static_cast<std::uint32_t>(batch.blocks * kMaskedBytes), ends + batch.count);
  }
  if (batch.blocks > 0) {
    const auto* const after = reinterpret_cast<const unsigned char*>(bytes + at + batch.blocks * kMaskedBytes);
    if (after[0] == kEndOfFileMark || after[1] == kEndOfFileMark || (carry != 0 && after[0] != '\n')) {
      --batch.blocks;
      batch.count = countBefore;
      carry = carryBefore;
    }
  }
  crBefore = carry;
  return batch;
}

template <typename Classes>
[[gnu::always_inline]] inline BatchEnds LineEndsWith(const char* bytes, std::size_t at, std::size_t size, bool dos,
                                                     std::uint64_t& crBefore, std::uint32_t* ends) {
  if (dos) return LineEndsOfKind<Classes, true>(bytes, at, size, crBefore, ends);
  return LineEndsOfKind<Classes, false>(bytes, at, size, crBefore, ends);
}

#if defined(TAGESBLICK_AVX2)
// The bytes of a block 32 at a time.
struct Avx2Classes {
  __attribute__((target("avx2"))) static BlockClasses Of(const char* bytes) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i endOfFile = _mm256_set1_epi8(static_cast<char>(kEndOfFileMark));
    const auto bits = [](__m256i low, __m256i high) __attribute__((target("avx2"))) {
      return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    };
    const auto rare = [&](__m256i part) __attribute__((target("avx2"))) {
      return _mm256_or_si256(_mm256_cmpeq_epi8(part, nul), _mm256_cmpeq_epi8(part, endOfFile));
    };
    return {bits(_mm256_cmpeq_epi8(first, cr), _mm256_cmpeq_epi8(second, cr)),
            bits(_mm256_cmpeq_epi8(first, lf), _mm256_cmpeq_epi8(second, lf)), bits(rare(first), rare(second))};
  }
};

__attribute__((target("avx2,bmi,popcnt"))) BatchEnds LineEndsAvx2(const char* bytes, std::size_t at, std::size_t size,
                                                                  bool dos, std::uint64_t& crBefore,
                                                                  std::uint32_t* ends) {
  return LineEndsWith<Avx2Classes>(bytes, at, size, dos, crBefore, ends);
}

bool HasAvx2() {
  static const bool kHas = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  }();
  return kHas;
}
#endif

}  // namespace

BatchEnds LineEndsOfBlocks(const char* bytes, std::size_t at, std::size_t size, bool dos, std::uint64_t& crBefore,
                           std::uint32_t* ends, BlockForm form) {
#if defined(TAGESBLICK_AVX2)
  if (form == BlockForm::kBest && HasAvx2()) return LineEndsAvx2(bytes, at, size, dos, crBefore, ends);
#endif
  return LineEndsWith<PortableClasses>(bytes, at, size, dos, crBefore, ends);
}

}  // namespace tagesblick
