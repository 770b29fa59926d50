// The list file: opening, closing and reading it line by line with its line
// rules (DOS or Unix line ends, NUL bytes dropped, byte 26 as end of file).
// Only the parts of a line that the listing uses are kept, so a line of any
// length costs a bounded amount of memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entries/line_scan.h"
#include "text/failure.h"

namespace tagesblick {

inline constexpr char kListFileName[] = "geb.kal";
inline constexpr std::size_t kDateColumns = 10;  // "DD.MM.YYYY"
inline constexpr std::size_t kTextCharacters = 40;
inline constexpr std::size_t kListReadBlock = std::size_t{64} * 1024;

enum class LineEnds {
  kUndecided,  // no line end met yet
  kDos,        // CR or CR LF ends a line; a lone LF is part of it
  kUnix,       // LF ends a line; a CR just before it is dropped
};

// An open list file and its read position.
struct ListFile {
  int fd = -1;              // -1: every byte of the file already stands in `buffer`
  bool rewindable = false;  // can be read again from the top
  std::string buffer;       // read but not yet consumed bytes (from `at` to `filled`)
  std::size_t at = 0;
  std::size_t filled = 0;
  bool inputEnded = false;  // the file (or a byte 26) has ended
  LineEnds lineEnds = LineEnds::kUndecided;
  bool atStart = true;                     // a byte order mark may still be skipped
  std::size_t lineNumber = 0;              // of the last line read, from 1
  std::size_t blockSize = kListReadBlock;  // bytes asked of the system per read
  bool bytewise = false;                   // every line by the byte rules alone, no fast path
};

// What the listing keeps of one line.
struct ListLine {
  std::string columns;     // the first ten bytes: day, month and year fields
  std::string text;        // the entry text: at most 40 characters after the
                           // first blank, or the first 40 of a line without one
  bool textCut = false;    // the line had more than 40 characters there
  std::size_t number = 0;  // line number in the file, from 1
};

// Opens `path` read-only under a non-blocking shared lock. Throws error 53
// (missing), 76 (path missing), 70 (locked by another program) or 75 (any
// other refusal, a directory included).
ListFile OpenListFile(const std::string& path);

// The error of a refused open() with `errnoValue`; `folderExists` tells
// whether the folder that should hold the file is there.
ErrorNumber ListFileOpenError(int errnoValue, bool folderExists);

// A list file read from an open descriptor, which it then owns (closed by
// CloseListFile). Rewindable when the descriptor can seek.
ListFile ListFileFromDescriptor(int fd);

// A list file whose bytes are given; reads like an opened file.
ListFile ListFileFromBytes(std::string bytes);

// Reads the next line into `line`. False when the file has no more lines
// (its end or a byte 26 before the first character of a line). Throws
// error 75 when the system refuses a read.
bool ReadListLine(ListFile& file, ListLine& line);

// Passes over the lines that follow while `passOver(bytes)` says so for
// each, `bytes` being the line without its line end. Only lines of the
// common shape are offered: their bytes up to a line end of the file's kind
// all stand in the buffer and hold no NUL, byte 26 or line end of the other
// kind, so they read by the line rules as their bytes plainly say; and
// another line follows each. Reading on afterwards gives what reading every
// line would have given.
template <typename PassOver>
void PassOverCommonLines(ListFile& file, PassOver passOver);

// Positions the file at its top again, as if just opened. False when the
// file cannot be read again (a pipe); it is then left as it was.
bool RewindListFile(ListFile& file);

// Closes the file; harmless when it is not open.
void CloseListFile(ListFile& file);

template <typename PassOver>
void PassOverCommonLines(ListFile& file, PassOver passOver) {
  // Until the first line end the kind of file is open; the first line is
  // read by the rules.
  if (file.bytewise || file.inputEnded || file.atStart || file.lineEnds == LineEnds::kUndecided) return;
  const char lineEnd = file.lineEnds == LineEnds::kDos ? '\r' : '\n';
  const char* const bytes = file.buffer.data();
  const std::size_t size = file.filled;
  std::size_t start = file.at;  // of the line being looked at
  std::size_t lines = 0;
  for (;;) {
    // A common line shorter than 64 bytes ends at its first byte below 27,
    // found without a loop; any other line is looked through.
    std::size_t end = size;
    if (start + kMaskedBytes <= size) {
      const std::uint64_t mask = LowByteMask(bytes + start);
      const std::size_t first = start + static_cast<std::size_t>(std::countr_zero(mask));
      if (mask != 0 && bytes[first] == lineEnd) end = first;
    }
    if (end == size) end = start + FirstLineRuleByte(std::string_view(bytes + start, size - start));
    if (end == size || bytes[end] != lineEnd) break;
    std::size_t next = end + 1;
    // After a CR the next byte decides whether an LF goes with it.
    if (lineEnd == '\r' && next < size && bytes[next] == '\n') ++next;
    if (next >= size || static_cast<unsigned char>(bytes[next]) == kEndOfFileMark) break;
    if (!passOver(std::string_view(bytes + start, end - start))) break;
    start = next;
    ++lines;
  }
  file.at = start;
  file.lineNumber += lines;
}

}  // namespace tagesblick
