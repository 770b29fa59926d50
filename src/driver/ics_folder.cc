#include "driver/ics_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "ical/calendar_folder.h"
#include "keeping/blocked_output.h"
#include "keeping/whole_input.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

constexpr mode_t kCreatedFolderMode = 0700;
constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 07777;
// A new file is written under this name beside its place. The name does
// not end in ".ics", so that a sync client that reads the folder meanwhile
// does not take it for an event; a run killed midway leaves one, which the
// next run removes.
constexpr std::string_view kTempStart = ".";
constexpr std::string_view kTempEnd = ".tagesblick-neu";

[[noreturn]] void Fail(FailurePlace place, int error) {
  const ErrorNumber number = error == ENOSPC || error == EDQUOT || error == EFBIG  ? ErrorNumber::kDiskFull
                             : error == EIO                                        ? ErrorNumber::kDeviceIoError
                             : error == ENOENT                                     ? ErrorNumber::kPathNotFound
                             : error == EACCES || error == EPERM || error == EROFS ? ErrorNumber::kPermissionDenied
                                                                                   : ErrorNumber::kPathFileAccessError;
  throw Failure{number, place, error};
}

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  bool Close() {
    const int closing = fd;
    fd = -1;
    return close(closing) == 0 || errno == EINTR;
  }
};

// Makes the folder `name` in `parentFd` (or finds it made meanwhile) and
// opens it.
int MakeFolderIn(int parentFd, const std::string& name) {
  if (mkdirat(parentFd, name.c_str(), kCreatedFolderMode) != 0 && errno != EEXIST) {
    Fail(FailurePlace::kCreateCalendarFolder, errno);
  }
  const int made = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (made < 0) Fail(FailurePlace::kCreateCalendarFolder, errno);
  if (fsync(parentFd) != 0) Fail(FailurePlace::kCreateCalendarFolder, errno);
  return made;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder, made where it is missing, with the folders above it that are
// missing too: each is made and opened relative to its parent, opened once,
// so that both name the same folder.
int OpenFolder(const std::string& given) {
  const int fd = open(given.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno != ENOENT) Fail(FailurePlace::kOpenCalendarFolder, errno);
  const std::string path = WithoutTrailingSlashes(given);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    // The parent is the current folder or the root, which are there.
    Descriptor parentFolder(open(slash == 0 ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFolder.fd < 0) Fail(FailurePlace::kCreateCalendarFolder, errno);
    return MakeFolderIn(parentFolder.fd, path.substr(slash == 0 ? 1 : 0));
  }
  Descriptor parentFolder(OpenFolder(path.substr(0, slash)));
  return MakeFolderIn(parentFolder.fd, path.substr(slash + 1));
}

std::vector<std::string> FolderNames(int folderFd) {
  const int listed = dup(folderFd);
  if (listed < 0) Fail(FailurePlace::kReadCalendarFolder, errno);
  DIR* folder = fdopendir(listed);
  if (folder == nullptr) {
    const int error = errno;
    close(listed);
    Fail(FailurePlace::kReadCalendarFolder, error);
  }
  rewinddir(folder);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(folder)) names.emplace_back(entry->d_name);
  const int error = errno;
  closedir(folder);
  if (error != 0) Fail(FailurePlace::kReadCalendarFolder, error);
  return names;
}

// A regular file's bytes and mode; nothing for anything else (a symbolic
// link, a folder, a device), which is left alone.
bool ReadRegularFile(int folderFd, const std::string& name, std::string& bytes, mode_t& mode) {
  Descriptor file(openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    if (errno == ELOOP || errno == ENXIO || errno == ENOENT) return false;
    Fail(FailurePlace::kReadCalendarFolder, errno);
  }
  struct stat status {};
  if (fstat(file.fd, &status) != 0) Fail(FailurePlace::kReadCalendarFolder, errno);
  if (!S_ISREG(status.st_mode)) return false;
  bytes = WholeInput(file.fd, static_cast<std::size_t>(status.st_size),
                     [](int error) { Fail(FailurePlace::kReadCalendarFolder, error); });
  mode = status.st_mode & kPermissionBits;
  return true;
}

// Writes `bytes` to a file beside `name`, syncs it and renames it to
// `name`; a new file never replaces one that appeared meanwhile. On any
// failure the file beside it is removed.
void PutFile(int folderFd, const std::string& name, const std::string& bytes, mode_t mode, bool replaces) {
  const std::string temp = std::string(kTempStart) + name + std::string(kTempEnd);
  unlinkat(folderFd, temp.c_str(), 0);
  Descriptor out(openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (out.fd < 0) Fail(FailurePlace::kWriteCalendarItem, errno);
  try {
    if (replaces && fchmod(out.fd, mode) != 0) Fail(FailurePlace::kWriteCalendarItem, errno);
    BlockedOutput file(out.fd, [](int error) { Fail(FailurePlace::kWriteCalendarItem, error); });
    file.Put(bytes);
    file.Flush();
    if (fsync(out.fd) != 0) Fail(FailurePlace::kSyncCalendarItem, errno);
    if (!out.Close()) Fail(FailurePlace::kSyncCalendarItem, errno);
    int renamed = replaces ? renameat(folderFd, temp.c_str(), folderFd, name.c_str())
                           : renameat2(folderFd, temp.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE);
    // A file system that cannot refuse to replace.
    if (renamed != 0 && errno == EINVAL && !replaces) {
      renamed = renameat(folderFd, temp.c_str(), folderFd, name.c_str());
    }
    if (renamed != 0) Fail(FailurePlace::kReplaceCalendarItem, errno);
  } catch (...) {
    unlinkat(folderFd, temp.c_str(), 0);
    throw;
  }
}

bool IsTempName(std::string_view name) {
  return name.size() > kTempStart.size() + kTempEnd.size() && name.starts_with(kTempStart) && name.ends_with(kTempEnd);
}

}  // namespace

FolderCounts WriteCalendarFolder(const std::string& path, std::string_view calendar) {
  Descriptor folder(OpenFolder(path));
  std::vector<StoredFile> stored;
  std::map<std::string, mode_t> modes;
  std::size_t unreadable = 0;
  for (std::string& name : FolderNames(folder.fd)) {
    if (IsTempName(name)) {
      unlinkat(folder.fd, name.c_str(), 0);
      continue;
    }
    if (!std::string_view(name).ends_with(kItemFileEnd)) continue;
    StoredFile file{std::move(name), {}};
    mode_t mode = 0;
    if (!ReadRegularFile(folder.fd, file.name, file.bytes, mode)) {
      ++unreadable;
      continue;
    }
    modes[file.name] = mode;
    stored.push_back(std::move(file));
  }
  const CalendarCut cut = CutCalendar(calendar);
  const FolderPlan plan = PlanFolder(cut, stored);
  for (std::size_t i = 0; i < cut.items.size(); ++i) {
    const ItemPlace& place = plan.places[i];
    if (place.fate == ItemFate::kUnchanged) continue;
    const bool replaces = place.fate == ItemFate::kChanged;
    PutFile(folder.fd, place.name, ItemFile(cut, cut.items[i]), replaces ? modes[place.name] : kNewFileMode, replaces);
  }
  for (const std::string& name : plan.removed) {
    if (unlinkat(folder.fd, name.c_str(), 0) != 0 && errno != ENOENT) Fail(FailurePlace::kRemoveCalendarItem, errno);
  }
  if (fsync(folder.fd) != 0) Fail(FailurePlace::kSyncCalendarFolder, errno);
  return {plan.Count(ItemFate::kNew), plan.Count(ItemFate::kChanged), plan.removed.size(),
          plan.Count(ItemFate::kUnchanged), plan.foreign + unreadable};
}

}  // namespace tagesblick
