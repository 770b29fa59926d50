// Writing a 16-bit integer as text: a blank or "-" in front of the digits.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/int16.h"
#include "text/tail_writer.h"

namespace tagesblick {

// " 75" for 75, " 0" for 0, "-3" for -3.
std::string NumberText(Int16 number);

// The characters of NumberTextWithoutBlank in a small array, so that a text
// put together from several numbers needs no string for each.
struct NumberDigits {
  std::array<char, 6> bytes{};  // "-32768" at most, right-aligned
  std::size_t first = 0;        // where the characters begin

  constexpr std::string_view View() const { return {bytes.data() + first, bytes.size() - first}; }
};

constexpr NumberDigits DigitsOf(Int16 number) {
  // In int, so that the magnitude of -32768 fits.
  const int value = number;
  auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  NumberDigits digits;
  std::size_t at = digits.bytes.size();
  do {
    digits.bytes[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) digits.bytes[--at] = '-';
  digits.first = at;
  return digits;
}

static_assert(DigitsOf(-32768).View() == "-32768" && DigitsOf(0).View() == "0" && DigitsOf(2024).View() == "2024");

// "00" to "99": two digits put in place at once.
inline constexpr auto kDigitPairs = [] {
  std::array<std::array<char, 2>, 100> pairs{};
  for (std::size_t n = 0; n < pairs.size(); ++n) {
    pairs.at(n) = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }
  return pairs;
}();

// DigitsOf written onto the end of a line; a number below 100, as most in a
// line are, without a loop or a call.
inline void PutDigits(TailWriter& line, Int16 number) {
  if (number >= 0 && number < 100) {
    const std::array<char, 2> pair = kDigitPairs[static_cast<std::size_t>(number)];
    char* const at = line.Place(2, number < 10 ? 1 : 2);
    at[0] = number < 10 ? pair[1] : pair[0];
    at[1] = pair[1];
    return;
  }
  line.Put(DigitsOf(number).View());
}

// NumberText appended to `text`.
void AppendNumberText(std::string& text, Int16 number);

// NumberTextWithoutBlank appended to `text`.
void AppendNumberTextWithoutBlank(std::string& text, Int16 number);

// The same without the blank that stands in front of a non-negative number:
// "75", "0", "-3".
std::string NumberTextWithoutBlank(Int16 number);

// "1 Zeile", "3 Zeilen": a count and the word in the number it takes.
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace tagesblick
