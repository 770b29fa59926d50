// Writing a 16-bit integer as text: a blank or "-" in front of the digits.
#pragma once

#include <string>

#include "text/int16.h"

namespace tagesblick {

// " 75" for 75, " 0" for 0, "-3" for -3.
std::string NumberText(Int16 number);

// NumberText appended to `text`.
void AppendNumberText(std::string& text, Int16 number);

// NumberTextWithoutBlank appended to `text`.
void AppendNumberTextWithoutBlank(std::string& text, Int16 number);

// The same without the blank that stands in front of a non-negative number:
// "75", "0", "-3".
std::string NumberTextWithoutBlank(Int16 number);

}  // namespace tagesblick
