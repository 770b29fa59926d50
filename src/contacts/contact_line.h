// The dated list line of a contact's date, in the list's own encoding, made
// so that the listing reads it back as exactly that date, that birth year
// or none, and the first 40 characters of its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "entries/list_encoding.h"

namespace tagesblick {

// `utf8` in `encoding`; nothing when code page 437 cannot hold it, that is
// when the listing would not show the same characters.
std::optional<std::string> TextInListEncoding(std::string_view utf8, ListEncoding encoding);

// A list text as the listing shows it, in UTF-8, each line decoded by
// itself whichever encoding holds it: so that texts are compared as
// characters, in a mixed list too.
std::string ListTextAsShown(std::string_view bytes);

// The line, without its line end: "DD.MM.YYYY text", or without a year
// "DD.MM. text", or "DD.MM.0000 text" where the text's first characters
// would read as a year ("3M", "&H", "1. FC").
std::string ListLineFor(int day, int month, int year, std::string_view encodedText);

// Whether `line` reads back through the list reader as that date, that year
// (0: none, so no age) and the first 40 characters of `encodedText`.
bool ReadsBackAs(std::string_view line, int day, int month, int year, std::string_view encodedText);

}  // namespace tagesblick
