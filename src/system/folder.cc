/*
 * Splits paths into folder and last name, opens the folder once, and runs the later steps as *at
 * calls against that descriptor. Calls that only succeed or fail go through Result, which turns
 * the -1 into an errno value. The two openers hand back the descriptor instead and leave errno
 * set, so it must be read before another call changes it. The folder descriptor stays the caller's
 * throughout: nothing here closes it.
 */
#include "system/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>  // renameat2 and its flags

namespace tagesblick {
namespace {

// Fits only calls whose success is exactly 0; the count from readlinkat or a descriptor from
// openat would be taken for a failure.
int Result(int returned) { return returned == 0 ? 0 : errno; }

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The root needs its own case: for "/b" the slash is at 0, and substr(0, 0) would give an empty
  // path. "a/b/c" has its last slash at 3 and gives "a/b".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path that ends in a slash gives an empty name: "a/" splits into "a" and "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenFolderAt(int base, const std::string& path) {
  for (;;) {
    const int fd = openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int StatIn(int folder, const std::string& name, struct stat& status) {
  return Result(fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW));
}

int ReadLinkIn(int folder, const std::string& name, std::string& target) {
  char bytes[PATH_MAX];
  const ssize_t length = readlinkat(folder, name.c_str(), bytes, sizeof bytes);
  if (length < 0) return errno;
  // readlinkat cuts a long target without saying so, so a full buffer may hold only part of one
  // and is refused. It also writes no terminator, hence the length given to assign.
  if (length == 0 || static_cast<std::size_t>(length) == sizeof bytes) return ENAMETOOLONG;
  target.assign(bytes, static_cast<std::size_t>(length));
  return 0;
}

int OpenIn(int folder, const std::string& name, int flags, mode_t mode) {
  for (;;) {
    // A symbolic link as the name itself makes this fail with ELOOP. The mode counts only when the
    // flags create a file.
    const int fd = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int RenameIn(int folder, const std::string& from, const std::string& to, unsigned flags) {
  return Result(renameat2(folder, from.c_str(), folder, to.c_str(), flags));
}

int LinkIn(int folder, const std::string& existing, const std::string& name) {
  return Result(linkat(folder, existing.c_str(), folder, name.c_str(), 0));
}

int RemoveIn(int folder, const std::string& name) { return Result(unlinkat(folder, name.c_str(), 0)); }

int MakeFolderIn(int folder, const std::string& name, mode_t mode) {
  return Result(mkdirat(folder, name.c_str(), mode));
}

int RemoveFolderIn(int folder, const std::string& name) { return Result(unlinkat(folder, name.c_str(), AT_REMOVEDIR)); }

int SyncFile(int fd) { return Result(fsync(fd)); }

std::vector<std::string> NamesIn(int folder, std::string_view prefix) {
  std::vector<std::string> names;
  // The listing reads from a descriptor of its own, so that the folder's
  // stays where it is.
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be listed looks like one without matches: an empty list and no error.
  if (listed < 0) return names;
  DIR* const entries = fdopendir(listed);
  if (entries == nullptr) {
    // Until fdopendir succeeds the descriptor must be closed here; afterwards closedir closes it
    // along with the stream.
    close(listed);
    return names;
  }
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    // Copied, because the entry may be overwritten by the next readdir. An empty prefix matches
    // "." and ".." as well.
    if (name.starts_with(prefix)) names.emplace_back(name);
  }
  closedir(entries);
  return names;
}

}  // namespace tagesblick
