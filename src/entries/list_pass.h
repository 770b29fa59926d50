// Passing over the common lines of a list file without reading each by the
// line rules: the listing's fast way through the days it does not show.
// Apart from the list file's header, since it needs the vector forms of the
// line scan, which not every room that reads a list should carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entries/line_scan.h"
#include "entries/list_file.h"

namespace tagesblick {

// Passes over the lines that follow while `passOver(bytes)` says so for
// each, `bytes` being the line without its line end. Only lines of the
// common shape are offered: their bytes up to a line end of the file's kind
// all stand in the buffer and hold no NUL, byte 26 or line end of the other
// kind, so they read by the line rules as their bytes plainly say; and
// another line follows each. Reading on afterwards gives what reading every
// line would have given. Returns `passOver` as the last line left it: a
// copy that the pass owns keeps what it gathers in registers.
template <typename PassOver>
PassOver PassOverCommonLines(ListFile& file, PassOver passOver);

// PassOverCommonLines with its blocks classed as a processor without AVX2
// classes them: its twin in the tests and the list reader's fuzz target.
template <typename PassOver>
PassOver PassOverCommonLinesWithoutAvx2(ListFile& file, PassOver passOver);

namespace list_pass {

// How the blocks are classed: LineEndsOfBlocks or its twin.
using LineEndsOfBlocksForm = BatchEnds (*)(const char*, std::size_t, std::size_t, bool, std::uint32_t*);

inline constexpr std::size_t kNoLineEnd = static_cast<std::size_t>(-1);

// The end of the line at `start` when it has the common shape and another
// line follows it in the buffer; kNoLineEnd otherwise.
inline std::size_t CommonLineEnd(const char* bytes, std::size_t size, std::size_t start, bool dos) {
  const char lineEnd = dos ? '\r' : '\n';
  const std::size_t end = start + FirstLineRuleByteOfLine(std::string_view(bytes + start, size - start));
  if (end == size || bytes[end] != lineEnd) return kNoLineEnd;
  std::size_t next = end + 1;
  // After a CR the next byte decides whether an LF goes with it.
  if (dos && next < size && bytes[next] == '\n') ++next;
  if (next >= size || static_cast<unsigned char>(bytes[next]) == kEndOfFileMark) return kNoLineEnd;
  return end;
}

// Lines of blocks that LineEndsOfBlocks finds regular are taken from the
// places of their line ends, so that no line waits for the end of the one
// before it; each ends at a CR with an LF after it, or at an LF. The lines
// that begin before the end of any other block go one by one. `passOver` is
// called from both loops and for both kinds of file, so it had better be
// inlined.
template <bool kDos, LineEndsOfBlocksForm kLineEndsOfBlocks, typename PassOver>
PassOver PassOverLines(ListFile& file, PassOver passOver) {
  constexpr std::size_t kLineEndSize = kDos ? 2 : 1;
  const char* const bytes = file.buffer.data();
  const std::size_t size = file.filled;
  std::size_t start = file.at;  // of the line being looked at
  std::size_t lines = 0;
  std::size_t scanned = start;                     // where the next block begins
  std::array<std::uint32_t, kBatchLineEnds> ends;  // from `scanned`
  for (;;) {
    const BatchEnds batch = kLineEndsOfBlocks(bytes, scanned, size, kDos, ends.data());
    const char* line = bytes + start;
    const char* const from = bytes + scanned;
    const std::uint32_t* const last = ends.data() + batch.count;
    const std::uint32_t* place = ends.data();
    for (; place != last; ++place) {
      const char* const end = from + *place;
      if (!passOver(std::string_view(line, static_cast<std::size_t>(end - line)))) break;
      line = end + kLineEndSize;
    }
    lines += static_cast<std::size_t>(place - ends.data());
    start = static_cast<std::size_t>(line - bytes);
    if (place != last) break;
    scanned += batch.blocks * kMaskedBytes;
    if (batch.blocks == kBatchBlocks) continue;
    // The block at `scanned` holds other bytes, or the buffer ends within it.
    const std::size_t until = scanned + kMaskedBytes;
    while (start < until) {
      const std::size_t end = CommonLineEnd(bytes, size, start, kDos);
      if (end == kNoLineEnd || !passOver(std::string_view(bytes + start, end - start))) {
        file.at = start;
        file.lineNumber += lines;
        return passOver;
      }
      start = end + (kDos && bytes[end + 1] == '\n' ? 2 : 1);
      ++lines;
    }
    // Past a block of other bytes the blocks begin at a line again.
    scanned = start;
  }
  file.at = start;
  file.lineNumber += lines;
  return passOver;
}

template <LineEndsOfBlocksForm kLineEndsOfBlocks, typename PassOver>
PassOver PassOverFile(ListFile& file, PassOver passOver) {
  // Until the first line end the kind of file is open; the first line is
  // read by the rules.
  if (file.inputEnded || file.atStart || file.lineEnds == LineEnds::kUndecided) return passOver;
  if (file.lineEnds == LineEnds::kDos) return PassOverLines<true, kLineEndsOfBlocks>(file, passOver);
  return PassOverLines<false, kLineEndsOfBlocks>(file, passOver);
}

}  // namespace list_pass

template <typename PassOver>
PassOver PassOverCommonLines(ListFile& file, PassOver passOver) {
  return list_pass::PassOverFile<LineEndsOfBlocks>(file, passOver);
}

template <typename PassOver>
PassOver PassOverCommonLinesWithoutAvx2(ListFile& file, PassOver passOver) {
  return list_pass::PassOverFile<LineEndsOfBlocksWithoutAvx2>(file, passOver);
}

}  // namespace tagesblick
