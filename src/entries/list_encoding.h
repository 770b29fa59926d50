// The one judgement of a list's encoding, for the keeper's modes: which lines
// hold UTF-8 and which other bytes, and so what the check says about the list
// and in which encoding an import writes new lines. The listing itself shows
// each line by its own bytes, whatever the list as a whole holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// The encoding new lines are written in.
enum class ListEncoding { kUtf8, kCodePage437 };

// A line by its bytes above 127.
enum class LineKind {
  kAscii,  // none
  kUtf8,   // each is part of a valid UTF-8 sequence
  kOther,  // some are not: code page 437, or Windows-1252
};

LineKind LineKindOf(std::string_view line);

// ä ö ü ß Ä Ö Ü of Windows-1252, which code page 437 shows as Σ ÷ ⁿ ▀ ─ ╓ ▄.
bool IsWindowsUmlaut(char c);

// A byte of a Windows-1252 umlaut next to a letter, as in "K\xE4the" or
// "Gro\xDF": in code page 437 these would be box and maths signs.
bool LooksLikeWindows1252(std::string_view line);

enum class EncodingVerdict {
  kUtf8,         // no line holds a byte that is not UTF-8 (a new or plain ASCII list too)
  kCodePage437,  // no line holds UTF-8
  kWindows1252,  // no line holds UTF-8, and most other lines look like Windows-1252
  kMixed,        // lines of both kinds
};

// The lines of a list counted by kind, and what that makes of the list.
struct EncodingJudgement {
  std::size_t utf8Lines = 0;
  std::size_t otherLines = 0;
  std::size_t windowsLines = 0;  // of the other lines, those that look like Windows-1252

  // Counts one line, without its line end.
  void Take(std::string_view line);

  EncodingVerdict Verdict() const;
  // A mixed list's larger kind; UTF-8 where both are as many. A Windows-1252
  // list as code page 437, as the listing shows it.
  ListEncoding Written() const;
  // The kind of a mixed list's lines that differ from Written().
  LineKind Minority() const;
};

// The judgement of a whole list, its lines cut at LF, a byte order mark
// before the first one left out.
EncodingJudgement ListEncodingOf(std::string_view bytes);

}  // namespace tagesblick
