#include "ical/folder_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <vector>

#include "ical/calendar_folder.h"
#include "system/descriptor.h"
#include "system/file_lock.h"
#include "system/folder.h"
#include "system/read_write.h"
#include "system/temp_file.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

constexpr mode_t kCreatedFolderMode = 0700;
constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 07777;
// A new file is made nameless beside its place, or where the file system
// cannot, under this prefix and random characters: no name ending in
// ".ics", which a sync client reading the folder meanwhile would take for
// an event. What a run killed midway leaves, the next run removes.
constexpr char kTempPrefix[] = ".tagesblick-";

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Makes the folder `name` in `parent` (or finds it made meanwhile) and
// opens it; `path` names it for a message.
Descriptor MakeFolderAndOpen(const Descriptor& parent, const std::string& name, const std::string& path) {
  if (const int error = MakeFolderIn(parent.Get(), name, kCreatedFolderMode); error != 0 && error != EEXIST) {
    ThrowSystemErrorNumber(error, SystemStep::kMakeFolder, path);
  }
  Descriptor made(OpenIn(parent.Get(), name, O_RDONLY | O_DIRECTORY));
  if (!made) ThrowSystemError(SystemStep::kOpenFolder, path);
  if (const int error = SyncFile(parent.Get())) ThrowSystemErrorNumber(error, SystemStep::kSyncFolder, path);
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
  Descriptor folder(OpenFolderAt(AT_FDCWD, given));
  if (folder) return folder;
  if (errno != ENOENT) ThrowSystemError(SystemStep::kOpenFolder, given);
  const std::string path = WithoutTrailingSlashes(given);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    // The parent is the current folder or the root, which are there.
    const Descriptor parent(OpenFolderAt(AT_FDCWD, slash == 0 ? "/" : "."));
    if (!parent) ThrowSystemError(SystemStep::kOpenFolder, path);
    return MakeFolderAndOpen(parent, path.substr(slash == 0 ? 1 : 0), path);
  }
  const Descriptor parent = OpenFolder(path.substr(0, slash));
  return MakeFolderAndOpen(parent, path.substr(slash + 1), path);
}

// A regular file's bytes and mode; false for anything else (a symbolic
// link, a folder, a device), which is left alone.
bool ReadRegularFile(const Descriptor& folder, const std::string& name, const std::string& path, std::string& bytes,
                     mode_t& mode) {
  const Descriptor file(OpenIn(folder.Get(), name, O_RDONLY | O_NONBLOCK | O_NOCTTY));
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

// Writes `bytes` to a file beside `name`, syncs it and puts it in place of
// `name`: over the old file, or, for a new one, never over a file that
// appeared meanwhile. On any failure the file beside it goes.
void PutFile(const Descriptor& folder, const std::string& name, const std::string& path, const std::string& bytes,
             mode_t mode, bool replaces) {
  TempFile file;
  if (const int error = CreateTempFile(folder.Get(), kTempPrefix, mode, file)) {
    ThrowSystemErrorNumber(error, SystemStep::kCreate, path);
  }
  try {
    if (replaces && fchmod(file.Get(), mode) != 0) ThrowSystemError(SystemStep::kOwner, path);
    WriteAll(file.Get(), bytes, path);
    if (const int error = SyncFile(file.Get())) ThrowSystemErrorNumber(error, SystemStep::kSync, path);
    if (replaces) {
      if (const int error = NameTempFile(folder.Get(), kTempPrefix, file)) {
        ThrowSystemErrorNumber(error, SystemStep::kLink, path);
      }
      if (const int error = RenameIn(folder.Get(), file.name, name)) {
        ThrowSystemErrorNumber(error, SystemStep::kRename, path);
      }
      file.name.clear();
    } else if (const int error = PublishTempFile(folder.Get(), name, file)) {
      ThrowSystemErrorNumber(error, SystemStep::kLink, path);
    }
    file.file.Close(path);
  } catch (...) {
    DiscardTempFile(folder.Get(), file);
    throw;
  }
}

// A temporary name of an earlier run, which no live run can be writing
// while this one holds the folder's lock.
bool IsLeftover(std::string_view name) {
  if (!name.starts_with(kTempPrefix)) return false;
  const std::string_view rest = name.substr(std::string_view(kTempPrefix).size());
  return rest.size() == kTempNameRandomCharacters &&
         std::all_of(rest.begin(), rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

FolderCounts WriteCalendarFolder(const std::string& path, std::string_view calendar) {
  const Descriptor folder = OpenFolder(path);
  // Two exports into one folder at once would take each other's new files
  // for files of events gone.
  if (const int error = LockFile(folder.Get(), LockKind::kExclusive, kWriterLockWait, false)) {
    ThrowSystemErrorNumber(error, SystemStep::kLock, path);
  }
  std::vector<StoredFile> stored;
  std::map<std::string, mode_t> modes;
  std::size_t unreadable = 0;
  for (std::string& name : NamesIn(folder.Get(), "")) {
    if (IsLeftover(name)) {
      RemoveIn(folder.Get(), name);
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
    if (const int error = RemoveIn(folder.Get(), name); error != 0 && error != ENOENT) {
      ThrowSystemErrorNumber(error, SystemStep::kUnlink, InFolder(path, name));
    }
  }
  if (const int error = SyncFile(folder.Get())) ThrowSystemErrorNumber(error, SystemStep::kSyncFolder, path);
  return {plan.Count(ItemFate::kNew), plan.Count(ItemFate::kChanged), plan.removed.size(),
          plan.Count(ItemFate::kUnchanged), plan.foreign + unreadable};
}

std::string FolderCountsText(const FolderCounts& counts) {
  std::string text = std::to_string(counts.added) + " neu, " + std::to_string(counts.changed) + " ge\u00e4ndert, " +
                     std::to_string(counts.removed) + " entfernt, " + std::to_string(counts.unchanged) +
                     " unver\u00e4ndert";
  if (counts.foreign > 0) text += ", " + Counted(counts.foreign, "fremde Datei", "fremde Dateien") + " belassen";
  return text;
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
    case SystemStep::kLink:
    case SystemStep::kRename:
    case SystemStep::kUnlink:
    case SystemStep::kSyncFolder:
      return line + "; jede Datei des Ordners h\u00e4lt ihren alten oder ihren neuen Termin";
    default: return line + "; nichts geschrieben";
  }
}

}  // namespace tagesblick
