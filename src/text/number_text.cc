#include "text/number_text.h"

#include <array>
#include <cstddef>

namespace tagesblick {

void AppendNumberTextWithoutBlank(std::string& text, Int16 number) {
  // In int, so that the magnitude of -32768 fits.
  const int value = number;
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  std::array<char, 6> digits{};  // "-32768" at most, filled from the end
  std::size_t first = digits.size();
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) digits[--first] = '-';
  text.append(digits.data() + first, digits.size() - first);
}

void AppendNumberText(std::string& text, Int16 number) {
  if (number >= 0) text += ' ';
  AppendNumberTextWithoutBlank(text, number);
}

std::string NumberTextWithoutBlank(Int16 number) {
  std::string text;
  AppendNumberTextWithoutBlank(text, number);
  return text;
}

std::string NumberText(Int16 number) {
  std::string text;
  AppendNumberText(text, number);
  return text;
}

}  // namespace tagesblick
