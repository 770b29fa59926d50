/*
 * Opens files by path or by name in an open folder, hands the descriptor over as a Descriptor, and
 * answers questions about paths and open files. Opening, fstat and duplicating throw a SystemError
 * on failure, while the seek and path questions put failure into their return value. The openers
 * add O_CLOEXEC and O_NOCTTY to whatever flags they are given.
 */
#include "system/open_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/folder.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Descriptor OpenForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) return Descriptor(fd);
  // Kept before IsFolder runs, since its stat may overwrite errno.
  const int error = errno;
  std::string folder;
  // ENOENT does not tell a missing file from a missing folder, so the folder is looked at
  // separately. With no "sub", opening "sub/a" names "sub" as the cause; a bare "a" has the folder
  // ".".
  if (error == ENOENT && !IsFolder(FolderOfPath(path))) folder = FolderOfPath(path);
  ThrowSystemErrorNumber(error, SystemStep::kOpen, path, folder);
}

Descriptor OpenPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) ThrowSystemError(SystemStep::kOpen, path);
  return Descriptor(fd);
}

Descriptor OpenInFolder(int folder, const std::string& name, int flags, std::string_view shownName) {
  const int fd = openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) ThrowSystemError(SystemStep::kOpen, shownName.empty() ? std::string_view(name) : shownName);
  return Descriptor(fd);
}

void WaitForBytes(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The flag belongs to the open file description, so descriptors duplicated from this one, even
  // in another process, begin to wait too. A failure here is passed over and leaves the flags as
  // they were.
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

Descriptor OpenFileForReading(const std::string& path) {
  Descriptor file = OpenForReading(path);
  // A read-only open of a folder succeeds and only the read would fail, so the kind is checked
  // here. Asking the descriptor rather than the path makes sure the file checked is the one
  // opened.
  if (S_ISDIR(StatusOf(file.Get(), path).st_mode)) ThrowSystemErrorNumber(EISDIR, SystemStep::kOpen, path);
  return file;
}

struct stat StatusOf(int fd, std::string_view name) {
  struct stat status {};
  if (fstat(fd, &status) != 0) ThrowSystemError(SystemStep::kStatus, name);
  return status;
}

long long PositionOf(int fd) { return lseek(fd, 0, SEEK_CUR); }

bool SeekTo(int fd, long long offset) { return lseek(fd, offset, SEEK_SET) == offset; }

Descriptor Duplicate(int fd, std::string_view name) {
  // Sets close-on-exec in the same step, leaving no gap in which another thread's fork and exec
  // could inherit the copy. The copy shares its file position with the original.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) ThrowSystemError(SystemStep::kDuplicate, name);
  return Descriptor(copy);
}

bool PathStatus(const std::string& path, struct stat& status) { return stat(path.c_str(), &status) == 0; }

bool PathIsMissing(const std::string& path) {
  struct stat status {};
  // errno is looked at only after stat has failed; EACCES, for one, gives false.
  return stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace tagesblick
