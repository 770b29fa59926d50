/*
 * Brings a list's line ends to one kind, set by the first CR or LF before the end-of-file mark.
 * One pass counts the differing ends; only if there are some does a second build new text.
 */
#include "keeping/line_ends.h"

#include <algorithm>
#include <string_view>

#include "entries/line_scan.h"

namespace tagesblick {
namespace {

// The line ends of another kind than `lineEnds`: a lone CR or LF in a DOS
// list, a CR LF in a Unix one.
std::size_t OtherLineEnds(std::string_view bytes, LineEnds lineEnds) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const bool crLf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
    if (lineEnds == LineEnds::kDos) {
      if (crLf) {
        // Steps over the LF, which would otherwise count as a lone one.
        ++at;
      } else if (bytes[at] == '\r' || bytes[at] == '\n') {
        ++count;
      }
    } else if (crLf) {
      ++count;
    }
  }
  return count;
}

}  // namespace

MendedLineEnds MendLineEnds(std::string bytes) {
  MendedLineEnds result;
  // Without a mark, find gives npos and the whole text is read.
  const std::size_t end = std::min(bytes.find(static_cast<char>(kEndOfFileMark)), bytes.size());
  const std::string_view read(bytes.data(), end);
  const std::size_t first = read.find_first_of("\r\n");
  // A lone CR decides for DOS too: "a\rb\n" has two ends to mend and becomes "a\r\nb\r\n".
  if (first != std::string_view::npos) result.lineEnds = read[first] == '\r' ? LineEnds::kDos : LineEnds::kUnix;
  result.mended = result.lineEnds == LineEnds::kUndecided ? 0 : OtherLineEnds(read, result.lineEnds);
  if (result.mended == 0) {
    result.bytes = std::move(bytes);
    return result;
  }
  std::string& mended = result.bytes;
  // In a DOS list each mended end grows by one byte; in a Unix one it shrinks.
  mended.reserve(bytes.size() + (result.lineEnds == LineEnds::kDos ? result.mended : 0));
  for (std::size_t at = 0; at < end; ++at) {
    const char c = read[at];
    const bool crLf = c == '\r' && at + 1 < end && read[at + 1] == '\n';
    if (result.lineEnds == LineEnds::kDos && (c == '\r' || c == '\n')) {
      mended += "\r\n";
      if (crLf) ++at;
    } else if (result.lineEnds == LineEnds::kUnix && crLf) {
      mended += '\n';
      ++at;
    } else {
      mended += c;
    }
  }
  // The mark and what follows it are kept unchanged.
  mended.append(bytes, end);
  return result;
}

}  // namespace tagesblick
