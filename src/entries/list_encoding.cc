/*
 * Sorts lines by their bytes above 127 and judges a list from the counts alone. ListEncodingOf
 * cuts the bytes into lines and feeds them to Take; Verdict, Written and Minority only read the
 * counters. They can be asked at any point, and answer for the lines taken so far.
 */
#include "entries/list_encoding.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr std::string_view kWindowsUmlauts = "\xE4\xF6\xFC\xDF\xC4\xD6\xDC";

// Where char is signed, these bytes are negative, and without the cast none would pass.
bool IsHigh(char c) { return static_cast<unsigned char>(c) > 127; }

}  // namespace

bool IsWindowsUmlaut(char c) { return kWindowsUmlauts.find(c) != std::string_view::npos; }

LineKind LineKindOf(std::string_view line) {
  auto at = static_cast<std::size_t>(std::find_if(line.begin(), line.end(), IsHigh) - line.begin());
  if (at == line.size()) return LineKind::kAscii;
  while (at < line.size()) {
    if (!IsHigh(line[at])) {
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(line, at);
    // One bad sequence settles it, even after valid ones.
    if (length == 0) return LineKind::kOther;
    at += length;
  }
  return LineKind::kUtf8;
}

bool LooksLikeWindows1252(std::string_view line) {
  const auto letter = [](char c) { return IsAsciiLetter(c) || IsWindowsUmlaut(c); };
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (!IsHigh(line[at]) || !IsWindowsUmlaut(line[at])) continue;
    // The neighbour may be an umlaut byte too, so two side by side count, while one between blanks
    // does not.
    if ((at > 0 && letter(line[at - 1])) || (at + 1 < line.size() && letter(line[at + 1]))) return true;
  }
  return false;
}

void EncodingJudgement::Take(std::string_view line) {
  switch (LineKindOf(line)) {
    case LineKind::kAscii: return;
    case LineKind::kUtf8: ++utf8Lines; return;
    case LineKind::kOther:
      ++otherLines;
      if (LooksLikeWindows1252(line)) ++windowsLines;
      return;
  }
}

EncodingVerdict EncodingJudgement::Verdict() const {
  if (otherLines == 0) return EncodingVerdict::kUtf8;
  if (utf8Lines > 0) return EncodingVerdict::kMixed;
  // More than half: a line of box signs in a code page 437 list looks like
  // Windows-1252 too.
  return windowsLines > otherLines / 2 ? EncodingVerdict::kWindows1252 : EncodingVerdict::kCodePage437;
}

ListEncoding EncodingJudgement::Written() const {
  return otherLines > utf8Lines ? ListEncoding::kCodePage437 : ListEncoding::kUtf8;
}

LineKind EncodingJudgement::Minority() const {
  // In a list of one kind this names the kind with no lines.
  return Written() == ListEncoding::kUtf8 ? LineKind::kOther : LineKind::kUtf8;
}

EncodingJudgement ListEncodingOf(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  EncodingJudgement judgement;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    judgement.Take(bytes.substr(0, end));
    // Without a last LF, end is already the size, and end + 1 would cut past the end.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  return judgement;
}

}  // namespace tagesblick
