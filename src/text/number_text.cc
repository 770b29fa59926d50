/*
 * Appends the characters that DigitsOf lays out; the functions returning a string run the
 * appending ones on an empty string.
 */
#include "text/number_text.h"

namespace tagesblick {

void AppendNumberTextWithoutBlank(std::string& text, Int16 number) { text += DigitsOf(number).View(); }

void AppendNumberText(std::string& text, Int16 number) {
  // A negative number's "-" already comes from DigitsOf.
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

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  // Zero takes `many`, as does every count but 1.
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace tagesblick
