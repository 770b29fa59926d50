// Reading a number out of a text, with the program's one set of reading rules:
// the command-line argument, the date text, list-file fields and colour codes
// are all read by this function.
#pragma once

#include <string_view>

namespace tagesblick {

// The number that `text` spells, as a 64-bit real; 0 when it spells none.
// Looks at the first 255 characters at most. Blanks, tabs and line feeds
// lead in; inside the number blanks, tabs, line feeds and carriage returns are
// skipped. Accepts a sign, decimal digits with one ".", an exponent "E" or
// "D", "&H" hexadecimal and "&O" or "&digit" octal whole numbers, and the
// trailing type marks "#", "!", "%", "&".
// Throws error 13 for a "%" after a value that is not a whole number within
// -32768..32767 or an "&" after one that is not whole, and error 6 for a
// value beyond the range of a double.
double NumberFromText(std::string_view text);

}  // namespace tagesblick
