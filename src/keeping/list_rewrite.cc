#include "keeping/list_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "entries/list_file.h"
#include "keeping/blocked_output.h"
#include "keeping/whole_input.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

// How often the list may be replaced by another program between our open
// and our lock before we give up as if it were locked.
constexpr int kAttempts = 8;
constexpr mode_t kCreatedFolderMode = 0700;
constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 07777;

// A descriptor closed when it goes out of scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  // Closes now, as the last step of a write: close may report a late error.
  bool Close() {
    const int closing = fd;
    fd = -1;
    return close(closing) == 0 || errno == EINTR;
  }
};

[[noreturn]] void Fail(ErrorNumber number, FailurePlace place, int error) { throw Failure{number, place, error}; }

// The error of a refused write, sync or rename.
ErrorNumber WriteErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorNumber::kDiskFull;
    case EIO: return ErrorNumber::kDeviceIoError;
    default: return ErrorNumber::kPathFileAccessError;
  }
}

[[noreturn]] void FailWrite(FailurePlace place, int error) { Fail(WriteErrorNumber(error), place, error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The places beside the list: fixed names, so that a run killed midway
// leaves nothing that the next one does not find and remove.
struct Places {
  std::string list;  // the file replaced: the target of a symbolic link
  std::string folder;
  std::string newTemp;
  std::string backupTemp;
  std::string backup;
};

Places PlacesFor(const std::string& list) {
  Places places;
  places.list = list;
  places.folder = FolderOf(list);
  const std::string hidden = places.folder + "/." + NameOf(list);
  places.newTemp = hidden + ".tagesblick-neu";
  places.backupTemp = hidden + ".tagesblick-bak";
  places.backup = list + ".bak";
  return places;
}

// The file that `path` names: for a symbolic link, the file it points to
// (through every link of a chain), so that the link stays.
std::string ReplacedFile(const std::string& path) {
  constexpr int kMostLinks = 40;  // as the kernel follows
  std::string file = path;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file;
    char target[PATH_MAX];
    const ssize_t length = readlink(file.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
      Fail(ErrorNumber::kPathNotFound, FailurePlace::kOpenListFile, errno);
    }
    const std::string named(target, static_cast<std::size_t>(length));
    // A relative target counts from the link's folder.
    if (named.front() == '/' || file.find('/') == std::string::npos) {
      file = named;
    } else {
      file = FolderOf(file);
      (file += '/') += named;
    }
  }
  Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, ELOOP);
}

void RemoveLeftovers(const Places& places) {
  unlink(places.newTemp.c_str());
  unlink(places.backupTemp.c_str());
}

// The mode, owner and group a new file takes from the one it replaces.
struct Ownership {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool known = false;
};

// Writes the new file `path` through `write` and syncs it; on any failure
// the file is removed and the failure thrown.
void WriteSynced(const std::string& path, const ListWriter& write, const Ownership& ownership, FailurePlace writing,
                 FailurePlace syncing) {
  const mode_t mode = ownership.known ? 0600 : kNewFileMode;
  Descriptor out(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (out.fd < 0) FailWrite(writing, errno);
  try {
    if (ownership.known) {
      // Where the owner cannot be kept (another user's list), the group
      // still may; where neither can, the old group's rights are not handed
      // to ours.
      const bool ownerKept = fchown(out.fd, ownership.owner, ownership.group) == 0;
      const bool groupKept = ownerKept || fchown(out.fd, static_cast<uid_t>(-1), ownership.group) == 0;
      const mode_t keptMode = groupKept ? ownership.mode : (ownership.mode & S_IRWXU);
      if (fchmod(out.fd, keptMode) != 0) FailWrite(writing, errno);
    }
    BlockedOutput file(out.fd, [writing](int error) { FailWrite(writing, error); });
    write([&file](std::string_view piece) { file.Put(piece); });
    file.Flush();
    if (fsync(out.fd) != 0) FailWrite(syncing, errno);
    if (!out.Close()) FailWrite(syncing, errno);
  } catch (...) {
    unlink(path.c_str());
    throw;
  }
}

// The list's bytes as they are on disk, read again through its descriptor:
// the old bytes themselves may have been handed on.
ListWriter CopyOf(int fd) {
  return [fd](const std::function<void(std::string_view)>& put) {
    std::vector<char> block(kOutputBlock);
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd, block.data(), block.size(), at);
      if (got == 0) return;
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kReadListForWrite, errno);
      }
      put(std::string_view(block.data(), static_cast<std::size_t>(got)));
      at += got;
    }
  };
}

// Renames and errors of a rename: the temporary file goes.
void RenameOrFail(const std::string& from, const std::string& to, FailurePlace place) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    unlink(from.c_str());
    FailWrite(place, error);
  }
}

bool SyncFolder(const std::string& folder) {
  Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.fd >= 0 && fsync(dir.fd) == 0;
}

// The old bytes are kept as NAME.bak, then the new file takes the list's
// name. A kill at any point leaves the list the old file or the new one.
ListRewrite Replace(const Places& places, int listFd, const ListWriter& write, const Ownership& ownership) {
  WriteSynced(places.backupTemp, CopyOf(listFd), ownership, FailurePlace::kKeepBackup, FailurePlace::kKeepBackup);
  RenameOrFail(places.backupTemp, places.backup, FailurePlace::kKeepBackup);
  WriteSynced(places.newTemp, write, ownership, FailurePlace::kWriteNewList, FailurePlace::kSyncNewList);
  RenameOrFail(places.newTemp, places.list, FailurePlace::kReplaceList);
  if (!SyncFolder(places.folder)) {
    // Whether the new name lasts is not known: the old bytes, kept in the
    // backup, take the list's name back.
    const int error = errno;
    rename(places.backup.c_str(), places.list.c_str());
    SyncFolder(places.folder);
    FailWrite(FailurePlace::kSyncListFolder, error);
  }
  return {true, false, places.backup};
}

void MakeFolders(const std::string& folder) {
  struct stat status {};
  if (folder.empty() || stat(folder.c_str(), &status) == 0) return;
  MakeFolders(FolderOf(folder) == folder ? std::string() : FolderOf(folder));
  if (mkdir(folder.c_str(), kCreatedFolderMode) != 0 && errno != EEXIST) {
    Fail(ErrorNumber::kPathNotFound, FailurePlace::kCreateListFolder, errno);
  }
}

// A new list: written beside its place, then linked there, which fails
// where a file has appeared meanwhile. Nothing when the caller gives no
// bytes; std::nullopt to start over when the list now exists.
std::optional<ListRewrite> Create(const std::string& path, const ListChange& change, const ListWriter& write) {
  struct stat status {};
  // A symbolic link that points nowhere: no file to put the list in.
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    Fail(ErrorNumber::kFileNotFound, FailurePlace::kOpenListFile, ENOENT);
  }
  const Places places = PlacesFor(path);
  MakeFolders(places.folder);
  if (!change(std::string())) return ListRewrite{};
  unlink(places.newTemp.c_str());
  WriteSynced(places.newTemp, write, Ownership{}, FailurePlace::kWriteNewList, FailurePlace::kSyncNewList);
  const bool linked = link(places.newTemp.c_str(), path.c_str()) == 0;
  const int error = errno;
  if (!linked && error == EEXIST) {
    unlink(places.newTemp.c_str());
    return std::nullopt;
  }
  if (!linked) {
    // A file system without hard links: a rename that replaces nothing.
    if (renameat2(AT_FDCWD, places.newTemp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      const int renameError = errno;
      unlink(places.newTemp.c_str());
      if (renameError == EEXIST) return std::nullopt;
      FailWrite(FailurePlace::kReplaceList, renameError);
    }
  }
  unlink(places.newTemp.c_str());
  if (!SyncFolder(places.folder)) {
    const int syncError = errno;
    unlink(path.c_str());
    FailWrite(FailurePlace::kSyncListFolder, syncError);
  }
  return ListRewrite{true, true, ""};
}

bool FolderExists(const std::string& path) {
  struct stat status {};
  return stat(FolderOf(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ListRewrite RewriteListFileInPieces(const std::string& path, const ListChange& change, const ListWriter& write,
                                    bool createIfMissing) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Descriptor list(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (list.fd < 0) {
      const int error = errno;
      if (error == ENOENT && createIfMissing) {
        if (std::optional<ListRewrite> created = Create(path, change, write)) return *created;
        continue;
      }
      Fail(ListFileOpenError(error, FolderExists(path)), FailurePlace::kOpenListFile, error);
    }
    struct stat locked {};
    if (fstat(list.fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, errno);
    }
    // Only another program's lock refuses; a file system without locks
    // still lets the list be written.
    if (flock(list.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      Fail(ErrorNumber::kPermissionDenied, FailurePlace::kLockListForWrite, EWOULDBLOCK);
    }
    // Another writer may have put a new file in the list's place while we
    // waited for it: then that file is the list.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) continue;
    const Places places = PlacesFor(ReplacedFile(path));
    RemoveLeftovers(places);
    if (!change(WholeInput(list.fd, static_cast<std::size_t>(locked.st_size), [](int error) {
          Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kReadListForWrite, error);
        })))
      return {};
    const Ownership ownership{static_cast<mode_t>(locked.st_mode & kPermissionBits), locked.st_uid, locked.st_gid,
                              true};
    return Replace(places, list.fd, write, ownership);
  }
  Fail(ErrorNumber::kPermissionDenied, FailurePlace::kLockListForWrite, 0);
}

ListRewrite RewriteListFile(const std::string& path,
                            const std::function<std::optional<std::string>(std::string_view oldBytes)>& change,
                            bool createIfMissing) {
  std::optional<std::string> newBytes;
  return RewriteListFileInPieces(
      path,
      [&](const std::string& oldBytes) {
        newBytes = change(oldBytes);
        return newBytes.has_value();
      },
      [&](const std::function<void(std::string_view)>& put) { put(*newBytes); }, createIfMissing);
}

}  // namespace tagesblick
