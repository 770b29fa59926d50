// The program's integer: 16 bits, signed. Sums, differences and products wrap
// around modulo 65536; division truncates toward zero and the remainder takes
// the sign of the dividend. Everything that depends on that lives here.
#pragma once

#include <cstdint>

namespace tagesblick {

using Int16 = std::int16_t;

inline constexpr std::int32_t kInt16Min = -32768;
inline constexpr std::int32_t kInt16Max = 32767;

// Reduces an int value to 16 bits, modulo 65536. A chain of +, - and * over
// Int16 operands is computed in int (where it cannot overflow) and wrapped
// once at its end: since the wrap is modular, that equals wrapping each step.
constexpr Int16 Wrap16(std::int32_t value) {
  // Conversion to a narrower signed type is modular since C++20.
  return static_cast<Int16>(value);
}

// Truncating division of two 16-bit values; only ever used with a non-zero
// constant divisor. -32768 div -1 wraps back to -32768.
constexpr Int16 Div16(Int16 dividend, Int16 divisor) { return Wrap16(std::int32_t{dividend} / std::int32_t{divisor}); }

// Remainder with the sign of the dividend.
constexpr Int16 Mod16(Int16 dividend, Int16 divisor) { return Wrap16(std::int32_t{dividend} % std::int32_t{divisor}); }

static_assert(Wrap16(32767 + 1) == -32768);
static_assert(Div16(-7, 2) == -3 && Mod16(-7, 2) == -1);

}  // namespace tagesblick
