// The processor's vector instructions, for the few loops that look at 16,
// 32 or 64 bytes at once: the compiler's intrinsics where it has them, and
// the one question whether this processor runs the AVX2 forms. The list
// file's header stays clear of it, so that not every room gets them.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// AVX2 forms are compiled (with a target attribute) and chosen by HasAvx2.
#define TAGESBLICK_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tagesblick {

// Whether the processor has AVX2, and BMI and POPCNT beside it, which every
// AVX2 form here may use; asked once. Always false where TAGESBLICK_AVX2 is
// not defined.
inline bool HasAvx2() {
#if defined(TAGESBLICK_AVX2)
  // Asked before main too (a static's initialiser), so the processor's
  // features are read first.
  static const bool kHas = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  }();
  return kHas;
#else
  return false;
#endif
}

}  // namespace tagesblick
