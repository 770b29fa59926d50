// The texts of vCard values as characters: quoted-printable bytes, the
// character sets that exporters name, the backslash escapes, and a name made
// fit for one list line. Every text that leaves here is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tagesblick {

enum class VcardCharset {
  kUtf8,         // also for a missing or unknown CHARSET; a byte that is no UTF-8 reads as Windows-1252
  kLatin1,       // ISO-8859-1
  kWindows1252,  // also for ISO-8859-15's look-alike uses
};

// The charset a CHARSET parameter names, in any case.
VcardCharset CharsetFromName(std::string_view name);

// The bytes of a quoted-printable value whose soft line breaks are already
// gone: "=XX" becomes its byte, any other "=" stays.
std::string QuotedPrintableBytes(std::string_view value);

// The bytes as characters of `charset`, in UTF-8.
std::string TextAsUtf8(std::string_view bytes, VcardCharset charset);

// The text escapes undone: "\\", "\,", "\;" and "\n" or "\N" (a line break).
// With `commaIsBlank` an unescaped comma becomes a blank (the lists inside a
// component of N).
std::string UnescapedVcardText(std::string_view text, bool commaIsBlank = false);

// A name for one list line: every run of control characters (line breaks
// included) becomes one blank, blanks at both ends go.
std::string NameForLine(std::string_view utf8);

// Whether NameForLine gives the text back as it is (ASCII without controls,
// single blanks between words): such a name is kept without a copy.
bool FitForLine(std::string_view utf8);

}  // namespace tagesblick
