#include "text/coloured_text.h"

#include <algorithm>
#include <cstdint>

#include "text/ascii.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

constexpr std::size_t kCodeWidth = 10;  // characters a code is read from
constexpr std::size_t kPlainCodeDigits = 4;

bool ClosesCode(std::string_view text, std::size_t p) { return p < text.size() && (text[p] == ';' || text[p] == 'm'); }

// Gives the position of the ";" or "m" that ends the code beginning at
// `at`, or the text's length.
std::size_t EndOfCode(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  while (p < text.size() && text[p] != ';' && text[p] != 'm') ++p;
  return p;
}

// Where the sequence whose escape character stands at `at` ends, its codes
// not read: each ends where EndOfCode says, as every code that
// ColourCodeAt reads does.
std::size_t SequenceEndUnread(std::string_view text, std::size_t at) {
  std::size_t p = at + 2;
  while (p < text.size()) {
    p = EndOfCode(text, p);
    if (p >= text.size() || text[p] == 'm') return p;
    ++p;
  }
  return text.size();
}

struct Refused {
  std::optional<Failure> failure;
  std::size_t escape = 0;  // of the sequence that holds the code
};

// Hands each run of visible bytes of `text` to `onVisible`, up to a
// refused code.
template <typename OnVisible>
Refused ForEachVisibleRun(std::string_view text, OnVisible&& onVisible) {
  std::size_t p = 0;
  std::size_t escape = 0;
  try {
    while (p < text.size()) {
      escape = std::min(text.find(kColourEscape, p), text.size());
      if (escape > p) onVisible(text.substr(p, escape - p));
      if (escape == text.size()) break;
      p = ReadColourSequence(text, escape, [](Int16) {}) + 1;
    }
  } catch (const Failure& failure) {
    return {failure, escape};
  }
  return {};
}

}  // namespace

ColourCode ColourCodeByNumberRules(std::string_view text, std::size_t at) {
  std::int32_t value = 0;
  std::size_t end = at;
  for (; end < text.size() && end - at < kPlainCodeDigits && IsAsciiDigit(text[end]); ++end) {
    value = value * 10 + (text[end] - '0');
  }
  if (end > at && ClosesCode(text, end)) return {static_cast<Int16>(value), end};
  return {RoundToInt16(NumberFromText(text.substr(at, kCodeWidth)), FailurePlace::kColourCodeRounding),
          EndOfCode(text, at)};
}

std::optional<Failure> AppendVisibleBytes(std::string& visible, std::string_view text) {
  return ForEachVisibleRun(text, [&visible](std::string_view run) { visible += run; }).failure;
}

std::optional<Failure> RefusedColourCode(std::string_view text) {
  if (text.find(kColourEscape) == std::string_view::npos) return std::nullopt;
  return ForEachVisibleRun(text, [](std::string_view) {}).failure;
}

std::string_view RefusedColourSequence(std::string_view text) {
  if (text.find(kColourEscape) == std::string_view::npos) return {};
  const Refused refused = ForEachVisibleRun(text, [](std::string_view) {});
  if (!refused.failure) return {};
  const std::size_t end = SequenceEndUnread(text, refused.escape);
  return text.substr(refused.escape, end - refused.escape + 1);
}

}  // namespace tagesblick
