// Turning a real number into the program's 16-bit integer: to the nearest
// whole number, a half going to the even neighbour.
#pragma once

#include <cmath>

#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {

// Rounds half to even (0.5 gives 0, 1.5 gives 2, -2.5 gives -2). A result
// outside -32768..32767 throws error 6 at `place`, the step that rounds.
inline Int16 RoundToInt16(double value, FailurePlace place) {
  double whole = std::floor(value);
  // Exact except for values between -0.5 and 0, where its rounding cannot
  // move the result off 0.
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
    whole += 1.0;
  }
  if (!(whole >= kInt16Min && whole <= kInt16Max)) {
    throw Failure{ErrorNumber::kOverflow, place};
  }
  return static_cast<Int16>(whole);
}

}  // namespace tagesblick
