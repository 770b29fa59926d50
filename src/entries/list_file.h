// The list file: opening, closing and reading it line by line with its line
// rules (DOS or Unix line ends, NUL bytes dropped, byte 26 as end of file).
// Only the parts of a line that the listing uses are kept, so a line of any
// length costs a bounded amount of memory.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_lock.h"
#include "text/failure.h"

namespace tagesblick {

inline constexpr char kListFileName[] = "geb.kal";
inline constexpr std::size_t kDateColumns = 10;  // "DD.MM.YYYY"
inline constexpr std::size_t kTextCharacters = 40;
// For a reader that wants a line's whole text (the calendar export): so much
// of it is kept, which keeps a line of any length within bounded memory.
inline constexpr std::size_t kWholeTextCharacters = 1000;
inline constexpr std::size_t kListReadBlock = std::size_t{64} * 1024;

enum class LineEnds {
  kUndecided,  // no line end met yet
  kDos,        // CR or CR LF ends a line; a lone LF is part of it
  kUnix,       // LF ends a line; a CR just before it is dropped
};

inline constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

// A stream (a pipe, a FIFO, a terminal) kept for reading again at New Year
// is given up once more than this has been read from it.
inline constexpr std::size_t kStreamKeptBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t kKeptPiece = std::size_t{1024} * 1024;

// The bytes read from a kept stream, in pieces of kKeptPiece, and how far
// reading them again has come.
struct StreamCopy {
  std::vector<std::string> pieces;
  std::size_t size = 0;
  bool replaying = false;       // being read again, from:
  std::size_t replayPiece = 0;  // the piece to read next
  std::size_t replayAt = 0;     // and the place in it
  bool ended = false;           // the stream itself has ended
  bool tooLong = false;         // more than `limit`: given up
  std::size_t limit = kStreamKeptBytes;
  std::string beyond;  // read past `limit` only to learn that the stream goes on
};

// An open list file and its read position.
struct ListFile {
  int fd = -1;                // -1: every byte of the file already stands in `buffer`
  bool rewindable = false;    // can be read again from the top
  long long startOffset = 0;  // where the file's top is: standard input may be opened further on
  bool keepsStream = false;   // a stream whose bytes are kept in `streamCopy`
  StreamCopy streamCopy;
  std::string buffer;  // read but not yet consumed bytes (from `at` to `filled`)
  std::size_t at = 0;
  std::size_t filled = 0;
  std::size_t sizeAtOpen = kUnknownSize;  // of a regular file
  bool heldFromTop = true;                // the buffer begins with the file's first byte
  bool heldWhole = false;                 // ... and holds all sizeAtOpen bytes: read no more
  bool inputEnded = false;                // the file (or a byte 26) has ended
  LineEnds lineEnds = LineEnds::kUndecided;
  bool atStart = true;                     // a byte order mark may still be skipped
  std::size_t lineNumber = 0;              // of the last line read, from 1
  std::size_t blockSize = kListReadBlock;  // bytes asked of the system per read
  bool keepWholeText = false;              // fill ListLine::wholeText too
  bool keepLineBytes = false;              // the last line's bytes stay in the buffer: LastLineBytes
  std::size_t lineBegin = 0;               // where the last line read begins in `buffer`
};

// What the listing keeps of one line.
struct ListLine {
  std::string columns;     // the first ten bytes: day, month and year fields
  std::string text;        // the entry text: at most 40 characters after the
                           // first blank, or the first 40 of a line without one
  bool textCut = false;    // the line had more than 40 characters there
  std::string wholeText;   // with ListFile::keepWholeText: the same text, of
                           // up to kWholeTextCharacters characters
  std::size_t number = 0;  // line number in the file, from 1
};

// Opens `path` read-only under a shared lock (flock, and the record lock of
// lockf and fcntl), waiting up to `lockWait` while another program holds
// one for writing. Throws error 53 (missing), 76 (path missing), 70 (locked
// by another program) or 75 (any other refusal, a directory included).
ListFile OpenListFile(const std::string& path, std::chrono::milliseconds lockWait = kReaderLockWait);

// The error of a refused open() with `errnoValue`; `folderExists` tells
// whether the folder that should hold the file is there.
ErrorNumber ListFileOpenError(int errnoValue, bool folderExists);

// A list file read from an open descriptor, which it then owns (closed by
// CloseListFile). Rewindable when the descriptor can seek.
ListFile ListFileFromDescriptor(int fd);

// A list file whose bytes are given; reads like an opened file.
ListFile ListFileFromBytes(std::string bytes);

// The list from standard input, from where it stands; standard input itself
// stays open. Throws error 75 when it is closed.
ListFile ListFileFromStandardInput();

// The same from the stream `fd`, handed in for standard input.
ListFile ListFileFromStream(int fd);

// For a file that cannot seek, keeps every byte read from now on, up to
// `limit`, so that RewindListFile can read it again from memory. Nothing
// changes for a file that can seek or whose top is gone.
void KeepStreamForRewind(ListFile& file, std::size_t limit = kStreamKeptBytes);

// Whether the file is a stream whose bytes are kept for reading again.
bool KeepsStream(const ListFile& file);

// A stream that was to be kept for reading again, but ran past
// kStreamKeptBytes.
bool StreamKeptTooLong(const ListFile& file);

// Reads the next line into `line`. False when the file has no more lines
// (its end or a byte 26 before the first character of a line). Throws
// error 75 when the system refuses a read.
bool ReadListLine(ListFile& file, ListLine& line);

// ReadListLine by the byte rules alone, with none of its shortcuts: its
// plain twin, which tests and the list reader's fuzz target hold it to.
bool ReadListLineBytewise(ListFile& file, ListLine& line);

// Where a line stands in the bytes of a file held whole (ListFileFromBytes):
// from `begin` to `end`, its line end included when it has one. A byte order
// mark at the top of the file belongs to no line.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool hasLineEnd = false;  // false for a last line ended by the file or a byte 26
};

// ReadListLine for a file held whole, telling also where the line stands, so
// that lines can be moved as the reader cuts them. After the last line,
// `span.begin` is where the bytes end that the reader reads (at a byte 26, or
// the end of the file).
bool ReadListLineWithSpan(ListFile& file, ListLine& line, LineSpan& span);

// With ListFile::keepLineBytes, the bytes of the line ReadListLine last
// read, its line end included, as they stand in the file (a byte order mark
// before the first line left out). Such a line is held whole however long.
std::string_view LastLineBytes(const ListFile& file);

// The next bytes of the file as they stand, without the line rules, in
// pieces of at most a read's size; false at the end of the file.
bool ReadRawBytes(ListFile& file, std::string_view& bytes);

// ReadRawBytes for a kept stream, which reads no further than the copy
// holds, so that the copy is never given up: false at the stream's end and
// once a byte past `limit` shows that the stream is longer (that byte is
// held until the copy has been read again). StreamEnded tells the two apart.
bool ReadKeptRawBytes(ListFile& file, std::string_view& bytes);

// A kept stream whose end has been read.
bool StreamEnded(const ListFile& file);

// Every byte of the file not read yet, all at once; the file is then at its
// end.
std::string TakeUnreadBytes(ListFile& file);

// Positions the file at its top again, as if just opened. False when the
// file cannot be read again (a pipe not kept, or kept too long); it is then
// left as it was.
bool RewindListFile(ListFile& file);

// Closes the file; harmless when it is not open.
void CloseListFile(ListFile& file);

}  // namespace tagesblick
