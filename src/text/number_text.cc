#include "text/number_text.h"

#include <cstdlib>

namespace tagesblick {

std::string NumberTextWithoutBlank(Int16 number) {
  // In int, so that the magnitude of -32768 fits.
  const int value = number;
  std::string digits = std::to_string(std::abs(value));
  return value < 0 ? "-" + digits : digits;
}

std::string NumberText(Int16 number) {
  return number < 0 ? NumberTextWithoutBlank(number) : " " + NumberTextWithoutBlank(number);
}

}  // namespace tagesblick
