#include "driver/ics_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "ical/calendar_folder.h"
#include "system/descriptor.h"
#include "system/read_write.h"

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

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Makes the folder `name` in `parent` (or finds it made meanwhile) and
// opens it; `path` names it for a message.
Descriptor MakeFolderIn(const Descriptor& parent, const std::string& name, const std::string& path) {
  if (mkdirat(parent.Get(), name.c_str(), kCreatedFolderMode) != 0 && errno != EEXIST) {
    ThrowSystemError(SystemStep::kMakeFolder, path);
  }
  Descriptor made(openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made) ThrowSystemError(SystemStep::kOpenFolder, path);
  if (fsync(parent.Get()) != 0) ThrowSystemError(SystemStep::kSyncFolder, path);
  return made;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder, made where it is missing, with the folders above it that are
// missing too: each is made and opened relative to its parent, opened once,
// so that both name the same folder.
Descriptor OpenFolder(const std::string& given) {
  Descriptor folder(open(given.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) return folder;
  if (errno != ENOENT) ThrowSystemError(SystemStep::kOpenFolder, given);
  const std::string path = WithoutTrailingSlashes(given);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    // The parent is the current folder or the root, which are there.
    const Descriptor parent(open(slash == 0 ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) ThrowSystemError(SystemStep::kOpenFolder, path);
    return MakeFolderIn(parent, path.substr(slash == 0 ? 1 : 0), path);
  }
  const Descriptor parent = OpenFolder(path.substr(0, slash));
  return MakeFolderIn(parent, path.substr(slash + 1), path);
}

std::vector<std::string> FolderNames(const Descriptor& folder, const std::string& path) {
  Descriptor listed(dup(folder.Get()));
  if (!listed) ThrowSystemError(SystemStep::kDuplicate, path);
  DIR* const entries = fdopendir(listed.Get());
  if (entries == nullptr) ThrowSystemError(SystemStep::kOpenFolder, path);
  listed.Release();  // closed with `entries`
  rewinddir(entries);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(entries)) names.emplace_back(entry->d_name);
  const int error = errno;
  closedir(entries);
  if (error != 0) ThrowSystemErrorNumber(error, SystemStep::kRead, path);
  return names;
}

// A regular file's bytes and mode; false for anything else (a symbolic
// link, a folder, a device), which is left alone.
bool ReadRegularFile(const Descriptor& folder, const std::string& name, const std::string& path, std::string& bytes,
                     mode_t& mode) {
  const Descriptor file(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) {
    if (errno == ELOOP || errno == ENXIO || errno == ENOENT) return false;
    ThrowSystemError(SystemStep::kOpen, path);
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) ThrowSystemError(SystemStep::kStatus, path);
  if (!S_ISREG(status.st_mode)) return false;
  bytes = ReadToEnd(file.Get(), static_cast<std::size_t>(status.st_size), path);
  mode = status.st_mode & kPermissionBits;
  return true;
}

// Writes `bytes` to a file beside `name`, syncs it and renames it to
// `name`; a new file never replaces one that appeared meanwhile. On any
// failure the file beside it is removed.
void PutFile(const Descriptor& folder, const std::string& name, const std::string& path, const std::string& bytes,
             mode_t mode, bool replaces) {
  const std::string temp = std::string(kTempStart) + name + std::string(kTempEnd);
  unlinkat(folder.Get(), temp.c_str(), 0);
  Descriptor out(openat(folder.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out) ThrowSystemError(SystemStep::kCreate, path);
  try {
    if (replaces && fchmod(out.Get(), mode) != 0) ThrowSystemError(SystemStep::kOwner, path);
    WriteAll(out.Get(), bytes, path);
    if (fsync(out.Get()) != 0) ThrowSystemError(SystemStep::kSync, path);
    out.Close(path);
    int renamed = replaces ? renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str())
                           : renameat2(folder.Get(), temp.c_str(), folder.Get(), name.c_str(), RENAME_NOREPLACE);
    // A file system that cannot refuse to replace.
    if (renamed != 0 && errno == EINVAL && !replaces) {
      renamed = renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str());
    }
    if (renamed != 0) ThrowSystemError(SystemStep::kRename, path);
  } catch (...) {
    unlinkat(folder.Get(), temp.c_str(), 0);
    throw;
  }
}

bool IsTempName(std::string_view name) {
  return name.size() > kTempStart.size() + kTempEnd.size() && name.starts_with(kTempStart) && name.ends_with(kTempEnd);
}

}  // namespace

FolderCounts WriteCalendarFolder(const std::string& path, std::string_view calendar) {
  const Descriptor folder = OpenFolder(path);
  std::vector<StoredFile> stored;
  std::map<std::string, mode_t> modes;
  std::size_t unreadable = 0;
  for (std::string& name : FolderNames(folder, path)) {
    if (IsTempName(name)) {
      unlinkat(folder.Get(), name.c_str(), 0);
      continue;
    }
    if (!std::string_view(name).ends_with(kItemFileEnd)) continue;
    StoredFile file{std::move(name), {}};
    mode_t mode = 0;
    if (!ReadRegularFile(folder, file.name, InFolder(path, file.name), file.bytes, mode)) {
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
    PutFile(folder, place.name, InFolder(path, place.name), ItemFile(cut, cut.items[i]),
            replaces ? modes[place.name] : kNewFileMode, replaces);
  }
  for (const std::string& name : plan.removed) {
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) {
      ThrowSystemError(SystemStep::kUnlink, InFolder(path, name));
    }
  }
  if (fsync(folder.Get()) != 0) ThrowSystemError(SystemStep::kSyncFolder, path);
  return {plan.Count(ItemFate::kNew), plan.Count(ItemFate::kChanged), plan.removed.size(),
          plan.Count(ItemFate::kUnchanged), plan.foreign + unreadable};
}

std::string CalendarFolderFailureLine(const SystemError& error) {
  std::string line = "tagesblick: " + error.path + ": Fehler beim " + std::string(SystemStepText(error.step)) + " (" +
                     SystemErrorReason(error) + ")";
  switch (error.step) {
    case SystemStep::kCreate:
    case SystemStep::kOwner:
    case SystemStep::kWrite:
    case SystemStep::kSync:
    case SystemStep::kClose:
    case SystemStep::kRename:
    case SystemStep::kUnlink:
    case SystemStep::kSyncFolder:
      return line + "; jede Datei des Ordners h\u00e4lt ihren alten oder ihren neuen Termin";
    default: return line + "; nichts geschrieben";
  }
}

}  // namespace tagesblick
