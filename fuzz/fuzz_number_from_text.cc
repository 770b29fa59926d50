// NumberFromText and the rounding rule over any text: the first 255
// characters alone decide, a leading blank changes nothing, a text without
// digits reads as 0, a sign in front negates, and rounding goes half to even
// exactly as the floating-point unit's default mode does.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/failure.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick::fuzz {
namespace {

constexpr std::size_t kLookedAt = 255;

// The outcome of one reading: either a failure or a value, and the field that does not apply keeps
// its default.
struct Reading {
  bool failed = false;
  Failure failure{};
  double value = 0.0;

  bool operator==(const Reading& other) const {
    if (failed != other.failed) return false;
    if (failed) return failure.number == other.failure.number && failure.place == other.failure.place;
    // Comparing the bytes is stricter than ==: it tells 0.0 from -0.0, so two readings must agree
    // even in the sign of zero.
    return std::memcmp(&value, &other.value, sizeof value) == 0;
  }
};

bool IsKnownNumberFailure(const Failure& failure) {
  return (failure.number == ErrorNumber::kOverflow && failure.place == FailurePlace::kNumberValueOverflow) ||
         (failure.number == ErrorNumber::kTypeMismatch &&
          (failure.place == FailurePlace::kNumberIntegerMark || failure.place == FailurePlace::kNumberLongMark));
}

// Turns a thrown Failure into data, so that two readings can be compared whether or not they
// succeed. A broken Check aborts and is not caught here.
Reading Read(std::string_view text) {
  Reading reading;
  try {
    reading.value = NumberFromText(text);
    Check(std::isfinite(reading.value), "a number read is finite");
  } catch (const Failure& failure) {
    Check(IsKnownNumberFailure(failure), "only error 6 or 13, at their own places");
    reading.failed = true;
    reading.failure = failure;
  }
  return reading;
}

// The ampersand counts as a possible number because a text such as &HFF may be read as one. Digits
// past the first 255 characters are ignored, as they must not affect the reading.
bool SpellsNoNumber(std::string_view text) {
  for (const char c : text.substr(0, kLookedAt)) {
    if ((c >= '0' && c <= '9') || c == '&') return false;
  }
  return true;
}

// Halves at the edges decide what fits: 32767.5 goes to 32768 and must fail, while -32768.5 goes
// to -32768 and must pass. Within the range, 2.5 gives 2 and 3.5 gives 4.
void CheckRounding(double value) {
  const double nearest = std::nearbyint(value);  // the default mode rounds half to even
  Check(std::fabs(nearest - value) <= 0.5, "the nearest whole number is at most a half away");
  const bool fits = nearest >= -32768.0 && nearest <= 32767.0;
  try {
    const Int16 rounded = RoundToInt16(value, FailurePlace::kArgumentRounding);
    // Reached only when RoundToInt16 returned without throwing.
    Check(fits, "a value that rounds outside 16 bits fails");
    Check(static_cast<double>(rounded) == nearest, "rounding goes to the nearest, a half to the even neighbour");
  } catch (const Failure& failure) {
    Check(!fits, "a value that rounds within 16 bits does not fail");
    Check(failure.number == ErrorNumber::kOverflow && failure.place == FailurePlace::kArgumentRounding,
          "rounding fails with error 6 at the given place");
  }
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick::fuzz;
  // std::nearbyint follows the current rounding mode, so CheckRounding is a valid yardstick only
  // in this one.
  Check(std::fegetround() == FE_TONEAREST, "the default rounding mode");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Reading reading = Read(text);

  Check(Read(std::string_view(text).substr(0, kLookedAt)) == reading, "only the first 255 characters count");
  // With 255 characters or more, one put in front would push the last counted one out of reach and
  // could change the result.
  if (text.size() < kLookedAt) {
    Check(Read(" " + text) == reading, "a leading blank changes nothing");
    if (!text.empty() && text[0] >= '0' && text[0] <= '9' && !reading.failed) {
      const Reading negated = Read("-" + text);
      // Here == lets 0.0 and -0.0 pass as equal.
      if (!negated.failed) Check(negated.value == -reading.value, "a minus sign negates");
    }
  }
  if (SpellsNoNumber(text)) Check(!reading.failed && reading.value == 0.0, "a text without digits reads as 0");
  if (!reading.failed) CheckRounding(reading.value);
  return 0;
}
