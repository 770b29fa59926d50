#include "text/number_from_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "text/ascii.h"
#include "text/failure.h"
#include "text/int16.h"

namespace tagesblick {
namespace {

constexpr std::size_t kLookedAt = 255;
constexpr int kExponentCap = 100000;  // far past any double, far below int overflow

bool IsLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsInnerBlank(char c) { return IsLeadingBlank(c) || c == '\r'; }

// A forward reader over the looked-at characters; past the end it sees '\0'.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  char Peek() const { return at < text.size() ? AsciiUpper(text[at]) : '\0'; }
  void SkipInnerBlanks() {
    while (at < text.size() && IsInnerBlank(text[at])) ++at;
  }
  // The next character of the number, blanks skipped.
  char Next() {
    SkipInnerBlanks();
    return Peek();
  }
};

// Applies a trailing type mark, if there is one, to the value read so far.
void CheckTypeMark(Cursor& cursor, double value) {
  const char mark = cursor.Next();
  const bool whole = std::floor(value) == value;
  if (mark == '%' && !(whole && value >= kInt16Min && value <= kInt16Max)) {
    throw Failure{ErrorNumber::kTypeMismatch, FailurePlace::kNumberIntegerMark};
  }
  if (mark == '&' && !whole) {
    throw Failure{ErrorNumber::kTypeMismatch, FailurePlace::kNumberLongMark};
  }
}

// "&H..." or "&O..." or "&7...": a whole number in base 16 or 8.
double RadixNumber(Cursor& cursor) {
  int base = 8;
  const char kind = cursor.Next();
  if (kind == 'H') {
    base = 16;
    ++cursor.at;
  } else if (kind == 'O') {
    ++cursor.at;
  } else if (!IsAsciiDigit(kind)) {
    return 0.0;
  }
  double value = 0.0;
  for (int digit = HexDigitValue(cursor.Next()); digit >= 0 && digit < base; digit = HexDigitValue(cursor.Next())) {
    value = value * base + digit;
    ++cursor.at;
  }
  CheckTypeMark(cursor, value);
  return value;
}

// The decimal form: sign, digits with at most one point, optional exponent.
double DecimalNumber(Cursor& cursor) {
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    ++cursor.at;
  }

  std::string digits;  // significant digits, leading zeros dropped
  int scale = 0;       // value = digits x 10^scale
  bool seenPoint = false;
  bool seenDigit = false;
  for (char c = cursor.Next(); IsAsciiDigit(c) || (c == '.' && !seenPoint); c = cursor.Next()) {
    ++cursor.at;
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    seenDigit = true;
    if (c == '0' && digits.empty()) {
      if (seenPoint) --scale;
      continue;
    }
    digits.push_back(c);
    if (seenPoint) --scale;
  }

  if (seenDigit && (cursor.Peek() == 'E' || cursor.Peek() == 'D')) {
    ++cursor.at;
    bool negativeExponent = false;
    const char sign = cursor.Next();
    if (sign == '+' || sign == '-') {
      negativeExponent = sign == '-';
      ++cursor.at;
    }
    int exponent = 0;
    for (char c = cursor.Next(); IsAsciiDigit(c); c = cursor.Next()) {
      ++cursor.at;
      exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
    }
    scale += negativeExponent ? -exponent : exponent;
  }

  double value = 0.0;
  if (!digits.empty()) {
    const std::string spelled = digits + "e" + std::to_string(scale);
    const auto [end, error] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
      // Out of range on the large side is an overflow; on the small side the
      // value is simply too close to zero to tell apart from it.
      const long magnitude = static_cast<long>(digits.size()) + scale;
      if (magnitude > 0) throw Failure{ErrorNumber::kOverflow, FailurePlace::kNumberValueOverflow};
      value = 0.0;
    }
  }
  if (negative) value = -value;
  CheckTypeMark(cursor, value);
  return value;
}

}  // namespace

double NumberFromText(std::string_view text) {
  Cursor cursor{text.substr(0, kLookedAt)};
  while (cursor.at < cursor.text.size() && IsLeadingBlank(cursor.text[cursor.at])) ++cursor.at;
  // A carriage return is skipped only once the number has begun.
  if (cursor.Peek() == '\r') return 0.0;
  if (cursor.Peek() == '&') {
    ++cursor.at;
    return RadixNumber(cursor);
  }
  return DecimalNumber(cursor);
}

}  // namespace tagesblick
