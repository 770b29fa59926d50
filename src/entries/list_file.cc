#include "entries/list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
constexpr int kNoByte = -1;
constexpr int kEndOfFileMark = 26;  // Ctrl-Z
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// 40 characters take at most 160 bytes, so the text is always found within
// that many bytes; the rest of a long line is read past, never kept.
constexpr std::size_t kKeptBytes = 4 * kTextCharacters;

bool FolderExists(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

[[noreturn]] void Refuse(int fd, ErrorNumber number, FailurePlace place) {
  close(fd);
  throw Failure{number, place};
}

std::size_t ReadSome(int fd, char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw Failure{ErrorNumber::kPathFileAccessError, FailurePlace::kReadListFile};
  }
}

// Makes at least `count` unread bytes stand in the buffer; false when the
// file ends before that. Consumed bytes are dropped on a refill, so the
// buffer never holds much more than one block.
bool HaveBytes(ListFile& file, std::size_t count) {
  while (file.buffer.size() - file.at < count) {
    if (file.fd < 0) return false;
    file.buffer.erase(0, file.at);
    file.at = 0;
    const std::size_t held = file.buffer.size();
    file.buffer.resize(held + kReadBlock);
    const std::size_t got = ReadSome(file.fd, file.buffer.data() + held, kReadBlock);
    file.buffer.resize(held + got);
    if (got == 0) return false;
  }
  return true;
}

// The next unread byte (0..255), or kNoByte at the end of the file.
int PeekByte(ListFile& file) {
  if (!HaveBytes(file, 1)) return kNoByte;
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
  std::string head;        // the first bytes of the line
  std::string afterBlank;  // the first bytes after its first blank
  bool blankSeen = false;
  bool headCut = false;  // more bytes followed than `head` keeps
  bool afterBlankCut = false;
};

void KeepUpTo(std::string& kept, bool& cut, char byte) {
  if (kept.size() < kKeptBytes) {
    kept += byte;
  } else {
    cut = true;
  }
}

void KeepByte(LineParts& parts, char byte) {
  KeepUpTo(parts.head, parts.headCut, byte);
  if (parts.blankSeen) {
    KeepUpTo(parts.afterBlank, parts.afterBlankCut, byte);
  } else if (byte == ' ') {
    parts.blankSeen = true;
  }
}

ListLine LineFromParts(const LineParts& parts, std::size_t number) {
  const std::string& source = parts.blankSeen ? parts.afterBlank : parts.head;
  const bool sourceCut = parts.blankSeen ? parts.afterBlankCut : parts.headCut;
  ListLine line;
  line.columns = parts.head.substr(0, kDateColumns);
  line.text = FirstCharacters(source, kTextCharacters);
  line.textCut = sourceCut || line.text.size() < source.size();
  line.number = number;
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

ListFile OpenListFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    throw Failure{ListFileOpenError(error, FolderExists(path)), FailurePlace::kOpenListFile};
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    Refuse(fd, ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile);
  }
  // Only another program's exclusive lock refuses; a file system without
  // locks still lets the file be read.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    Refuse(fd, ErrorNumber::kPermissionDenied, FailurePlace::kLockListFile);
  }
  return ListFileFromDescriptor(fd);
}

ListFile ListFileFromDescriptor(int fd) {
  ListFile file;
  file.fd = fd;
  file.rewindable = lseek(fd, 0, SEEK_CUR) >= 0;
  return file;
}

ListFile ListFileFromBytes(std::string bytes) {
  ListFile file;
  file.rewindable = true;
  file.buffer = std::move(bytes);
  return file;
}

// The line rules. Until the first line end the kind of file is open: a CR
// makes it a DOS file, a lone LF a Unix file. "Directly after" always means
// the next byte of the file, a NUL included.
bool ReadListLine(ListFile& file, ListLine& line) {
  if (file.inputEnded) return false;
  SkipByteOrderMark(file);
  if (AtEndOfInput(file)) {
    file.inputEnded = true;
    return false;
  }
  LineParts parts;
  bool afterLoneLf = false;  // DOS: the last byte was an LF kept in the line
  bool heldCr = false;       // Unix: a CR that a following LF would drop
  for (;;) {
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
  line = LineFromParts(parts, file.lineNumber);
  return true;
}

bool RewindListFile(ListFile& file) {
  if (!file.rewindable) return false;
  if (file.fd >= 0) {
    if (lseek(file.fd, 0, SEEK_SET) != 0) return false;
    file.buffer.clear();
  }
  file.at = 0;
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
