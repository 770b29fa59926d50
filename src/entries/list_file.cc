#include "entries/list_file.h"
#include "entries/line_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "system/descriptor.h"
#include "system/file_lock.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr int kNoByte = -1;
// 40 characters take at most 160 bytes, so the text is always found within
// that many bytes; the rest of a long line is read past, never kept.
constexpr std::size_t kKeptBytes = 4 * kTextCharacters;
constexpr std::size_t kWholeTextBytes = 4 * kWholeTextCharacters;

// The list reader's own form of a refused read.
std::size_t ReadSome(int fd, char* into, std::size_t count) {
  try {
    return tagesblick::ReadSome(fd, into, count);
  } catch (const SystemError& refused) {
    throw Failure{ErrorNumber::kPathFileAccessError, FailurePlace::kReadListFile, refused.error};
  }
}

// Drops the consumed bytes and makes room for a block after the rest. The
// storage is kept from one refill to the next and only grows, so a read
// costs no clearing of memory.
void DropConsumedBytes(ListFile& file) {
  const std::size_t from = file.keepLineBytes ? std::min(file.lineBegin, file.at) : file.at;
  const std::size_t held = file.filled - from;
  if (from > 0) {
    std::memmove(file.buffer.data(), file.buffer.data() + from, held);
    file.heldFromTop = false;
  }
  file.at -= from;
  file.lineBegin -= std::min(file.lineBegin, from);
  file.filled = held;
  if (file.buffer.size() < held + file.blockSize) file.buffer.resize(held + file.blockSize);
}

// Adds bytes just read from a kept stream to its copy, in pieces of
// kKeptPiece so that growing it never moves what it holds. Past
// kStreamKeptBytes the copy is given up and its memory freed.
void KeepStreamBytes(ListFile& file, std::string_view bytes) {
  StreamCopy& copy = file.streamCopy;
  if (copy.tooLong || bytes.empty()) return;
  if (copy.size + bytes.size() > copy.limit) {
    copy = StreamCopy{};
    copy.tooLong = true;
    return;
  }
  copy.size += bytes.size();
  while (!bytes.empty()) {
    if (copy.pieces.empty() || copy.pieces.back().size() == kKeptPiece) {
      copy.pieces.emplace_back();
      copy.pieces.back().reserve(kKeptPiece);
    }
    std::string& piece = copy.pieces.back();
    const std::size_t taken = std::min(bytes.size(), kKeptPiece - piece.size());
    piece.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
  }
}

// Up to `count` bytes of the stream's copy from where reading it again has
// come; 0 once it is all read again.
std::size_t ReadKeptBytes(ListFile& file, char* into, std::size_t count) {
  StreamCopy& copy = file.streamCopy;
  std::size_t got = 0;
  if (!copy.replaying) return 0;
  while (got < count && copy.replayPiece < copy.pieces.size()) {
    const std::string& piece = copy.pieces[copy.replayPiece];
    const std::size_t taken = std::min(count - got, piece.size() - copy.replayAt);
    piece.copy(into + got, taken, copy.replayAt);
    got += taken;
    copy.replayAt += taken;
    if (copy.replayAt == piece.size()) {
      ++copy.replayPiece;
      copy.replayAt = 0;
    }
  }
  if (got == 0) copy.replaying = false;
  return got;
}

// The next bytes of the file. A kept stream is read again from its copy
// first, then on from the stream, whose new bytes join the copy; once the
// stream has ended it is not asked again.
std::size_t ReadFromSource(ListFile& file, char* into, std::size_t count) {
  if (!file.keepsStream) return ReadSome(file.fd, into, count);
  if (const std::size_t kept = ReadKeptBytes(file, into, count); kept > 0) return kept;
  if (!file.streamCopy.beyond.empty()) {
    // The byte that showed the stream longer than the copy: with it the
    // copy is given up.
    const std::string beyond = std::exchange(file.streamCopy.beyond, {});
    const std::size_t got = beyond.copy(into, count);
    KeepStreamBytes(file, std::string_view(into, got));
    return got;
  }
  if (file.streamCopy.ended) return 0;
  const std::size_t got = ReadSome(file.fd, into, count);
  if (got == 0) file.streamCopy.ended = true;
  KeepStreamBytes(file, std::string_view(into, got));
  return got;
}

// For a kept stream whose copy is full: one byte more tells a stream of
// just the limit from a longer one. That byte is held beside the copy.
void LookPastFullCopy(ListFile& file) {
  char next = 0;
  if (ReadSome(file.fd, &next, 1) == 0) {
    file.streamCopy.ended = true;
  } else {
    file.streamCopy.beyond.assign(1, next);
  }
}

// Makes at least `count` unread bytes stand in the buffer; false when the
// file ends before that. Consumed bytes are dropped only when a block would
// not fit after the others, so the buffer never holds much more than one
// block, and a file smaller than a block stays whole from its first byte on:
// it is held whole once its size when opened has been read from the top.
// `readSize`, at most the block size, is what each read asks for.
bool HaveBytes(ListFile& file, std::size_t count, std::size_t readSize) {
  while (file.filled - file.at < count) {
    if (file.fd < 0 || file.heldWhole) return false;
    if (file.buffer.size() - file.filled < readSize) DropConsumedBytes(file);
    const std::size_t got = ReadFromSource(file, file.buffer.data() + file.filled, readSize);
    file.filled += got;
    if (file.heldFromTop && file.filled == file.sizeAtOpen) file.heldWhole = true;
    if (got == 0) return false;
  }
  return true;
}

bool HaveBytes(ListFile& file, std::size_t count) { return HaveBytes(file, count, file.blockSize); }

std::string_view UnreadBytes(const ListFile& file) { return {file.buffer.data() + file.at, file.filled - file.at}; }

// The next unread byte (0..255), or kNoByte at the end of the file.
int PeekByte(ListFile& file) {
  if (file.at == file.filled && !HaveBytes(file, 1)) return kNoByte;
  return static_cast<unsigned char>(file.buffer[file.at]);
}

bool AtEndOfInput(ListFile& file) {
  const int byte = PeekByte(file);
  return byte == kNoByte || byte == kEndOfFileMark;
}

void SkipByteOrderMark(ListFile& file) {
  if (!file.atStart) return;
  file.atStart = false;
  if (HaveBytes(file, kByteOrderMark.size()) &&
      file.buffer.compare(file.at, kByteOrderMark.size(), kByteOrderMark) == 0) {
    file.at += kByteOrderMark.size();
  }
}

// The bytes of the line being read that the listing can use.
struct LineParts {
  std::size_t keep = kKeptBytes;  // bytes kept of each part
  std::string head;               // the first bytes of the line
  std::string afterBlank;         // the first bytes after its first blank
  bool blankSeen = false;
  bool headCut = false;  // more bytes followed than `head` keeps
  bool afterBlankCut = false;
};

void KeepUpTo(std::string& kept, bool& cut, char byte, std::size_t keep) {
  if (kept.size() < keep) {
    kept += byte;
  } else {
    cut = true;
  }
}

void KeepByte(LineParts& parts, char byte) {
  KeepUpTo(parts.head, parts.headCut, byte, parts.keep);
  if (parts.blankSeen) {
    KeepUpTo(parts.afterBlank, parts.afterBlankCut, byte, parts.keep);
  } else if (byte == ' ') {
    parts.blankSeen = true;
  }
}

// KeepByte for each byte of `run`, which holds no line end, NUL or byte 26.
void KeepRun(LineParts& parts, std::string_view run) {
  const auto keep = [&parts](std::string& kept, bool& cut, std::string_view bytes) {
    const std::size_t room = parts.keep - std::min(kept.size(), parts.keep);
    kept.append(bytes.substr(0, room));
    if (bytes.size() > room) cut = true;
  };
  keep(parts.head, parts.headCut, run);
  if (!parts.blankSeen) {
    const std::size_t blank = run.find(' ');
    if (blank == std::string_view::npos) return;
    parts.blankSeen = true;
    run.remove_prefix(blank + 1);
  }
  keep(parts.afterBlank, parts.afterBlankCut, run);
}

// Clearing and appending keeps the string's storage and, unlike assign(),
// needs no check for overlapping bytes.
void SetBytes(std::string& kept, std::string_view bytes) {
  kept.clear();
  kept.append(bytes);
}

// Fills `line` in place, so that its strings keep their storage from one
// line to the next.
void SetWholeText(ListLine& line, std::string_view source) {
  SetBytes(line.wholeText,
           source.substr(0, LengthOfFirstCharacters(source.substr(0, kWholeTextBytes), kWholeTextCharacters)));
}

void FillLine(ListLine& line, const LineParts& parts, std::size_t number) {
  const std::string_view source = parts.blankSeen ? parts.afterBlank : parts.head;
  const bool sourceCut = parts.blankSeen ? parts.afterBlankCut : parts.headCut;
  SetBytes(line.columns, std::string_view(parts.head).substr(0, kDateColumns));
  SetBytes(line.text, source.substr(0, LengthOfFirstCharacters(source, kTextCharacters)));
  line.textCut = sourceCut || line.text.size() < source.size();
  line.number = number;
  if (parts.keep == kWholeTextBytes) SetWholeText(line, source);
}

void FillFromCommonLine(ListLine& line, std::string_view bytes, std::size_t number, bool keepWholeText) {
  const std::size_t blank = bytes.find(' ');
  const std::string_view source = blank == std::string_view::npos ? bytes : bytes.substr(blank + 1);
  SetBytes(line.columns, bytes.substr(0, kDateColumns));
  SetBytes(line.text, source.substr(0, LengthOfFirstCharacters(source.substr(0, kKeptBytes), kTextCharacters)));
  line.textCut = line.text.size() < source.size();
  line.number = number;
  if (keepWholeText) SetWholeText(line, source);
}

// The next line when it has the common shape: its bytes up to a line end of
// the file's kind (or the first line end, while the kind is open) all stand
// in the buffer and hold no NUL, byte 26 or line end of the other kind.
struct CommonLine {
  std::string_view bytes;                    // the line without its line end
  std::size_t size = 0;                      // with its line end; 0: the next line is not common
  LineEnds lineEnds = LineEnds::kUndecided;  // the kind its line end decides
};

CommonLine PeekCommonLine(const ListFile& file) {
  if (file.atStart) return {};
  const std::string_view unread = UnreadBytes(file);
  const std::size_t end = FirstLineRuleByteOfLine(unread);
  if (end >= unread.size()) return {};
  CommonLine line;
  line.bytes = unread.substr(0, end);
  std::size_t next = end + 1;
  if (unread[end] == '\r' && file.lineEnds != LineEnds::kUnix) {
    // The byte after the CR decides whether an LF goes with it.
    if (next == unread.size() && file.fd >= 0) return {};
    if (next < unread.size() && unread[next] == '\n') ++next;
    line.lineEnds = LineEnds::kDos;
  } else if (unread[end] == '\n' && file.lineEnds != LineEnds::kDos) {
    line.lineEnds = LineEnds::kUnix;
  } else {
    return {};
  }
  line.size = next;
  return line;
}

}  // namespace

ErrorNumber ListFileOpenError(int errnoValue, bool folderExists) {
  switch (errnoValue) {
    case ENOENT: return folderExists ? ErrorNumber::kFileNotFound : ErrorNumber::kPathNotFound;
    case ENOTDIR: return ErrorNumber::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case ENXIO:
    case ENODEV: return ErrorNumber::kPathFileAccessError;
    default: return ErrorNumber::kFileNotFound;
  }
}

ListFile OpenListFile(const std::string& path, std::chrono::milliseconds lockWait) {
  Descriptor list;
  try {
    list = OpenFileForReading(path);
  } catch (const SystemError& refused) {
    const bool opening = refused.step == SystemStep::kOpen;
    throw Failure{
        opening ? ListFileOpenError(refused.error, refused.folder.empty()) : ErrorNumber::kPathFileAccessError,
        FailurePlace::kOpenListFile, refused.error};
  }
  // Only another program's exclusive lock refuses, once it has been held
  // for the whole wait; a file system without locks still lets the file be
  // read.
  if (LockFile(list.Get(), LockKind::kShared, lockWait, true) != 0) {
    throw Failure{ErrorNumber::kPermissionDenied, FailurePlace::kLockListFile, EWOULDBLOCK};
  }
  return ListFileFromDescriptor(list.Release());
}

ListFile ListFileFromDescriptor(int fd) {
  ListFile file;
  file.fd = fd;
  const long long start = PositionOf(fd);
  file.rewindable = start >= 0;
  file.startOffset = start >= 0 ? start : 0;
  try {
    const struct stat status = StatusOf(fd);
    if (S_ISREG(status.st_mode) && status.st_size >= file.startOffset) {
      file.sizeAtOpen = static_cast<std::size_t>(status.st_size - file.startOffset);
    }
  } catch (const SystemError&) {
    // Its size unknown, the file is read as a stream would be.
  }
  return file;
}

ListFile ListFileFromStandardInput() { return ListFileFromStream(STDIN_FILENO); }

ListFile ListFileFromStream(int fd) {
  // A copy of its own, so that closing the list leaves standard input to
  // the key wait.
  try {
    return ListFileFromDescriptor(Duplicate(fd).Release());
  } catch (const SystemError& refused) {
    throw Failure{ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, refused.error};
  }
}

void KeepStreamForRewind(ListFile& file, std::size_t limit) {
  // Only from the top: bytes read before are not kept.
  if (file.rewindable || file.fd < 0 || !file.heldFromTop || file.filled > 0) return;
  file.keepsStream = true;
  file.streamCopy.limit = limit;
}

bool KeepsStream(const ListFile& file) { return file.keepsStream; }

bool StreamEnded(const ListFile& file) { return file.keepsStream && file.streamCopy.ended; }

bool StreamKeptTooLong(const ListFile& file) { return file.keepsStream && file.streamCopy.tooLong; }

ListFile ListFileFromBytes(std::string bytes) {
  ListFile file;
  file.rewindable = true;
  file.buffer = std::move(bytes);
  file.filled = file.buffer.size();
  return file;
}

namespace {

// The line rules. Until the first line end the kind of file is open: a CR
// makes it a DOS file, a lone LF a Unix file. "Directly after" always means
// the next byte of the file, a NUL included. With kShortcuts a line of the
// common shape is taken whole, and in any other the bytes up to the next one
// the rules look at are taken at once; without, every byte goes by the rules.
template <bool kShortcuts>
bool ReadLine(ListFile& file, ListLine& line) {
  if (file.inputEnded) return false;
  SkipByteOrderMark(file);
  file.lineBegin = file.at;
  if (AtEndOfInput(file)) {
    file.inputEnded = true;
    return false;
  }
  if constexpr (kShortcuts) {
    if (const CommonLine common = PeekCommonLine(file); common.size > 0) {
      FillFromCommonLine(line, common.bytes, file.lineNumber + 1, file.keepWholeText);
      file.at += common.size;
      file.lineEnds = common.lineEnds;
      ++file.lineNumber;
      return true;
    }
  }
  LineParts parts;
  if (file.keepWholeText) parts.keep = kWholeTextBytes;
  bool afterLoneLf = false;  // DOS: the last byte was an LF kept in the line
  bool heldCr = false;       // Unix: a CR that a following LF would drop
  for (;;) {
    // Up to the next byte that the rules look at, every byte is kept alike.
    if (kShortcuts && !afterLoneLf && !heldCr) {
      const std::string_view unread = UnreadBytes(file);
      const std::string_view run = unread.substr(0, FirstLineRuleByte(unread));
      KeepRun(parts, run);
      file.at += run.size();
    }
    const int byte = PeekByte(file);
    if (byte == kNoByte || byte == kEndOfFileMark) {
      file.inputEnded = true;
      break;
    }
    ++file.at;
    if (byte == '\r' && file.lineEnds != LineEnds::kUnix) {
      if (afterLoneLf) {  // LF CR stays inside a DOS line
        KeepByte(parts, '\r');
        afterLoneLf = false;
        continue;
      }
      file.lineEnds = LineEnds::kDos;
      if (PeekByte(file) == '\n') ++file.at;
      break;
    }
    if (byte == '\n' && file.lineEnds != LineEnds::kDos) {
      file.lineEnds = LineEnds::kUnix;
      heldCr = false;
      break;
    }
    if (heldCr) {
      KeepByte(parts, '\r');
      heldCr = false;
    }
    if (byte == '\r') {  // only in a Unix file
      heldCr = true;
      continue;
    }
    afterLoneLf = byte == '\n';  // only in a DOS file
    if (byte != 0) KeepByte(parts, static_cast<char>(byte));
  }
  if (heldCr) KeepByte(parts, '\r');
  ++file.lineNumber;
  FillLine(line, parts, file.lineNumber);
  return true;
}

}  // namespace

bool ReadListLine(ListFile& file, ListLine& line) { return ReadLine<true>(file, line); }

bool ReadListLineBytewise(ListFile& file, ListLine& line) { return ReadLine<false>(file, line); }

std::string_view LastLineBytes(const ListFile& file) {
  return {file.buffer.data() + file.lineBegin, file.at - file.lineBegin};
}

bool ReadRawBytes(ListFile& file, std::string_view& bytes) {
  if (file.at == file.filled && !HaveBytes(file, 1)) return false;
  bytes = UnreadBytes(file);
  file.at = file.filled;
  return true;
}

bool ReadKeptRawBytes(ListFile& file, std::string_view& bytes) {
  StreamCopy& copy = file.streamCopy;
  if (file.at < file.filled || !file.keepsStream || copy.ended || copy.replaying || copy.tooLong) {
    return ReadRawBytes(file, bytes);
  }
  if (!copy.beyond.empty()) return false;
  if (copy.size == copy.limit) {
    LookPastFullCopy(file);
    return false;
  }
  if (!HaveBytes(file, 1, std::min(file.blockSize, copy.limit - copy.size))) return false;
  bytes = UnreadBytes(file);
  file.at = file.filled;
  return true;
}

std::string TakeUnreadBytes(ListFile& file) {
  while (HaveBytes(file, file.filled - file.at + 1)) {
  }
  std::string bytes(UnreadBytes(file));
  file.at = file.filled;
  file.inputEnded = true;
  return bytes;
}

bool ReadListLineWithSpan(ListFile& file, ListLine& line, LineSpan& span) {
  SkipByteOrderMark(file);
  span.begin = file.at;
  const bool read = ReadListLine(file, line);
  span.end = file.at;
  // Only the end of the input ends a line without a line end.
  span.hasLineEnd = read && !file.inputEnded;
  return read;
}

bool RewindListFile(ListFile& file) {
  if (file.keepsStream) {
    // Read again from the copy, and on from the stream where it stopped.
    if (file.streamCopy.tooLong) return false;
    file.streamCopy.replaying = true;
    file.streamCopy.replayPiece = 0;
    file.streamCopy.replayAt = 0;
    file.filled = 0;
    file.heldFromTop = true;
  } else if (!file.rewindable) {
    return false;
  } else if (file.fd >= 0 && !file.heldWhole) {
    // A file held whole is read again from the buffer, with no call to the
    // system: at each New Year of a long window.
    if (!SeekTo(file.fd, file.startOffset)) return false;
    file.filled = 0;
    file.heldFromTop = true;
  }
  file.at = 0;
  file.lineBegin = 0;
  file.inputEnded = false;
  file.lineEnds = LineEnds::kUndecided;
  file.atStart = true;
  file.lineNumber = 0;
  return true;
}

void CloseListFile(ListFile& file) {
  if (file.fd >= 0) close(file.fd);  // the lock goes with the descriptor
  file = ListFile{};
  file.inputEnded = true;
}

}  // namespace tagesblick
