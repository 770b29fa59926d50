#include "keeping/list_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>  // renameat2 and its flags
#include <deque>
#include <utility>
#include <vector>

#include "entries/list_file.h"
#include "keeping/blocked_output.h"
#include "system/descriptor.h"
#include "system/file_lock.h"
#include "system/file_rights.h"
#include "system/folder.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "system/temp_file.h"
#include "text/failure.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostLinks = 40;  // as the kernel follows
// Tries that end at once (the list replaced by another run while this one
// waited, a name that became a link) are bounded by this besides the time.
constexpr int kMostAttempts = 1000;
constexpr mode_t kCreatedFolderMode = 0700;
constexpr mode_t kNewListMode = 0666;  // less the umask
constexpr mode_t kTempMode = 0600;     // until the old list's rights are given
constexpr std::string_view kTempInfix = ".tagesblick-";

[[noreturn]] void Fail(ErrorNumber number, FailurePlace place, int error, std::string_view reason = {}) {
  throw Failure{number, place, error, reason};
}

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

void Check(FailurePlace place, int error) {
  if (error != 0) FailWrite(place, error);
}

// What a file that is no list is, said in the message that refuses it.
std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "ein Verzeichnis, keine Datei";
  if (S_ISFIFO(mode)) return "eine benannte Pipe, keine Datei";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "eine Ger\u00e4tedatei, keine gew\u00f6hnliche Datei";
  if (S_ISSOCK(mode)) return "ein Socket, keine Datei";
  return "keine gew\u00f6hnliche Datei";
}

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds{0}, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

// The folders made for a new list, removed again when it is not made.
struct MadeFolders {
  struct Made {
    Descriptor parent;
    std::string name;
  };
  std::vector<Made> made;

  void Keep() { made.clear(); }
  void Remove() {
    // The deepest first.
    while (!made.empty()) {
      const Made& folder = made.back();
      if (RemoveFolderIn(folder.parent.Get(), folder.name) == 0) SyncFile(folder.parent.Get());
      made.pop_back();
    }
  }
};

// Whether a symbolic link may lead this run: only one of this user or of
// root, as the kernel's fs.protected_symlinks would have it; a link that
// another user may point anywhere must not lead root's run to write there.
void RefuseUntrustedLink(const struct stat& link) {
  if (link.st_uid != geteuid() && link.st_uid != 0) {
    Fail(ErrorNumber::kPermissionDenied, FailurePlace::kUntrustedListLink, 0,
         "symbolischer Link eines anderen Benutzers, ihm wird nicht gefolgt");
  }
}

// The names of a path, in order; "/" and "." add none.
std::deque<std::string> NamesOfPath(const std::string& path) {
  std::deque<std::string> names;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at && path.compare(at, slash - at, ".") != 0) names.emplace_back(path, at, slash - at);
    at = slash + 1;
  }
  return names;
}

// Opens the folder `path`, counted from the folder `base`, one name at a
// time, each looked up in the folder opened before it: a symbolic link on
// the way is followed only when it may lead this run, and with `made` the
// folders that are missing are made, each synced in its parent. A missing
// folder is error 53 `inLinkTarget`, else 76.
Descriptor OpenFolderByNames(int base, const std::string& path, MadeFolders* made, bool inLinkTarget, int& links) {
  Descriptor at(OpenFolderAt(path.starts_with('/') ? AT_FDCWD : base, path.starts_with('/') ? "/" : "."));
  std::deque<std::string> names = NamesOfPath(path);
  const auto refused = [inLinkTarget](int error) {
    Fail(ListFileOpenError(error, inLinkTarget), FailurePlace::kOpenListFile, error);
  };
  if (!at) refused(errno);
  while (!names.empty()) {
    const std::string name = names.front();
    struct stat status {};
    int error = StatIn(at.Get(), name, status);
    if (error == ENOENT && made != nullptr) {
      error = MakeFolderIn(at.Get(), name, kCreatedFolderMode);
      if (error != 0 && error != EEXIST) Fail(ErrorNumber::kPathNotFound, FailurePlace::kCreateListFolder, error);
      if (error == 0) Check(FailurePlace::kCreateListFolder, SyncFile(at.Get()));
      Descriptor next(OpenIn(at.Get(), name, O_RDONLY | O_DIRECTORY));
      if (!next) Fail(ErrorNumber::kPathNotFound, FailurePlace::kCreateListFolder, errno);
      if (error == 0) made->made.push_back({std::move(at), name});
      at = std::move(next);
      names.pop_front();
      continue;
    }
    if (error != 0) refused(error);
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMostLinks) refused(ELOOP);
      RefuseUntrustedLink(status);
      std::string target;
      if (const int readError = ReadLinkIn(at.Get(), name, target); readError != 0) refused(readError);
      names.pop_front();
      std::deque<std::string> targetNames = NamesOfPath(target);
      names.insert(names.begin(), targetNames.begin(), targetNames.end());
      if (target.front() == '/') at = Descriptor(OpenFolderAt(AT_FDCWD, "/"));
      continue;
    }
    Descriptor next(OpenIn(at.Get(), name, O_RDONLY | O_DIRECTORY));
    // Swapped for a link since it was looked at: looked at again.
    if (!next && errno == ELOOP && ++links <= kMostLinks) continue;
    if (!next) refused(errno);
    at = std::move(next);
    names.pop_front();
  }
  return at;
}

// The list's place: its folder, opened once, and its name there.
struct Place {
  Descriptor folder;
  std::string name;
  std::string shown;  // the path of the file replaced, for the summary
  bool followedLink = false;
  int links = 0;  // followed so far, in the folders and at the name

  std::string TempPrefix() const { return "." + name + std::string(kTempInfix); }
  std::string BackupName() const { return name + ".bak"; }
};

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

Place OpenPlace(const std::string& path, bool createIfMissing, MadeFolders& made) {
  Place place;
  place.name = NameOfPath(path);
  place.shown = path;
  if (!IsPlainName(place.name)) Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, EISDIR);
  place.folder = OpenFolderByNames(AT_FDCWD, FolderOfPath(path), createIfMissing ? &made : nullptr, false, place.links);
  return place;
}

// Follows symbolic links at the place's name, as OpenFolderByNames follows
// them in the folders. Leaves `status` the file's own, or returns the errno
// that says it is not there.
int FollowTrustedLinks(Place& place, struct stat& status) {
  for (;;) {
    if (const int error = StatIn(place.folder.Get(), place.name, status); error != 0) return error;
    if (!S_ISLNK(status.st_mode)) return 0;
    if (++place.links > kMostLinks) Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, ELOOP);
    RefuseUntrustedLink(status);
    std::string target;
    if (const int error = ReadLinkIn(place.folder.Get(), place.name, target); error != 0) {
      Fail(ErrorNumber::kPathNotFound, FailurePlace::kOpenListFile, error);
    }
    place.folder = OpenFolderByNames(place.folder.Get(), FolderOfPath(target), nullptr, true, place.links);
    place.name = NameOfPath(target);
    if (!IsPlainName(place.name)) Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, EISDIR);
    // A relative target counts from the link's folder.
    const bool absolute = target.front() == '/';
    place.shown =
        absolute || place.shown.find('/') == std::string::npos ? target : FolderOfPath(place.shown) + "/" + target;
    place.followedLink = true;
  }
}

// The list, opened by its name in the folder, never through a link and
// without waiting for a FIFO's writer.
struct OpenList {
  Descriptor file;
  bool writable = false;  // a record lock for writing needs it
  struct stat status {};
};

// Nothing when the name has changed since it was looked at: the caller
// looks again.
std::optional<OpenList> OpenTheList(const Place& place) {
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY;
  OpenList list;
  list.file = Descriptor(OpenIn(place.folder.Get(), place.name, O_RDWR | kFlags));
  list.writable = list.file.Valid();
  if (!list.file && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    // A list its owner keeps read-only: replaced as ever, under flock alone.
    list.file = Descriptor(OpenIn(place.folder.Get(), place.name, O_RDONLY | kFlags));
  }
  if (!list.file) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    Fail(ListFileOpenError(errno, true), FailurePlace::kOpenListFile, errno);
  }
  if (fstat(list.file.Get(), &list.status) != 0) {
    Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kOpenListFile, errno);
  }
  if (!S_ISREG(list.status.st_mode)) {
    Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kListNotAFile, 0, KindOf(list.status.st_mode));
  }
  return list;
}

// What a killed run left: temporary names of this list, which no live run
// can be writing while this one holds the lock. Names of the fixed form of
// earlier versions go too.
void RemoveLeftovers(const Place& place) {
  const std::string prefix = place.TempPrefix();
  for (const std::string& name : NamesIn(place.folder.Get(), prefix)) {
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const bool random = rest.size() == kTempNameRandomCharacters && std::all_of(rest.begin(), rest.end(), [](char c) {
                          return std::isalnum(static_cast<unsigned char>(c)) != 0;
                        });
    if (random || rest == "neu" || rest == "bak") RemoveIn(place.folder.Get(), name);
  }
}

// A file made in the list's folder, removed (or never named) when it is not
// put in place; locked from the start, so that a run that finds it in the
// list's place waits until this one is done with it.
struct Temp {
  const Place& place;
  TempFile file;

  Temp(const Place& in, mode_t mode, FailurePlace failing) : place(in) {
    Check(failing, CreateTempFile(place.folder.Get(), place.TempPrefix(), mode, file));
    LockFile(file.Get(), LockKind::kExclusive, std::chrono::milliseconds{0}, true);
  }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  ~Temp() { DiscardTempFile(place.folder.Get(), file); }

  void Name(FailurePlace failing) { Check(failing, NameTempFile(place.folder.Get(), place.TempPrefix(), file)); }
};

// Runs `step`, a system call's failure in it the failure of `place`.
template <typename Step>
void At(FailurePlace place, Step step) {
  try {
    step();
  } catch (const SystemError& error) {
    FailWrite(place, error.error);
  }
}

// Writes through `write` and syncs.
void WriteSynced(int fd, const ListWriter& write, FailurePlace writing, FailurePlace syncing) {
  BlockedOutput out(fd, [writing](int error) { FailWrite(writing, error); });
  At(writing, [&] {
    write([&out](std::string_view piece) { out.Put(piece); });
    out.Flush();
  });
  Check(syncing, SyncFile(fd));
}

// The list's bytes as they are on disk, read again through its descriptor:
// the old bytes themselves may have been handed on.
ListWriter CopyOf(int fd) {
  return [fd](const std::function<void(std::string_view)>& put) {
    std::vector<char> block(kOutputBlock);
    for (off_t at = 0;;) {
      std::size_t got = 0;
      try {
        got = ReadSomeAt(fd, block.data(), block.size(), at);
      } catch (const SystemError& error) {
        Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kReadListForWrite, error.error);
      }
      if (got == 0) return;
      put(std::string_view(block.data(), got));
      at += static_cast<off_t>(got);
    }
  };
}

// Whether the list is still the file that was read, as it was read: its
// name, and its size and times to the nanosecond.
bool ChangedSinceRead(const Place& place, const OpenList& list) {
  struct stat named {};
  struct stat now {};
  if (StatIn(place.folder.Get(), place.name, named) != 0 || !SameFile(named, list.status)) return true;
  if (fstat(list.file.Get(), &now) != 0) return true;
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return now.st_size != list.status.st_size || !same(now.st_mtim, list.status.st_mtim) ||
         !same(now.st_ctim, list.status.st_ctim);
}

// How the copy of the old bytes took NAME.bak's place.
enum class BackupSwap {
  kExchanged,    // the old NAME.bak waits under the copy's temporary name
  kNoneBefore,   // there was no NAME.bak
  kOldReplaced,  // a file system without exchange: the old NAME.bak is gone
};

BackupSwap PutBackupInPlace(const Place& place, TempFile& copy) {
  const int folder = place.folder.Get();
  const int error = RenameIn(folder, copy.name, place.BackupName(), RENAME_EXCHANGE);
  if (error == 0) return BackupSwap::kExchanged;
  if (error == ENOENT) {
    Check(FailurePlace::kKeepBackup, RenameIn(folder, copy.name, place.BackupName(), RENAME_NOREPLACE));
    copy.name.clear();
    return BackupSwap::kNoneBefore;
  }
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) FailWrite(FailurePlace::kKeepBackup, error);
  Check(FailurePlace::kKeepBackup, RenameIn(folder, copy.name, place.BackupName()));
  copy.name.clear();
  return BackupSwap::kOldReplaced;
}

// The old NAME.bak back in its place, the copy gone.
void UndoBackup(const Place& place, TempFile& copy, BackupSwap swap) {
  if (swap == BackupSwap::kExchanged) {
    RenameIn(place.folder.Get(), copy.name, place.BackupName(), RENAME_EXCHANGE);
  } else if (swap == BackupSwap::kNoneBefore) {
    RemoveIn(place.folder.Get(), place.BackupName());
  }
}

std::string BackupShown(const Place& place) { return place.shown + ".bak"; }

// The new bytes and a copy of the old, each synced, then the copy in
// NAME.bak's place and the new file in the list's. The old NAME.bak is
// removed only once the new list is in. Nothing when the list changed since
// it was read: nothing is then changed.
std::optional<ListRewrite> Replace(const Place& place, const OpenList& list, const ListWriter& write) {
  Temp fresh(place, kTempMode, FailurePlace::kWriteNewList);
  Check(FailurePlace::kWriteNewList, KeepRights(list.file.Get(), list.status, fresh.file.Get()));
  WriteSynced(fresh.file.Get(), write, FailurePlace::kWriteNewList, FailurePlace::kSyncNewList);
  Temp copy(place, kTempMode, FailurePlace::kKeepBackup);
  Check(FailurePlace::kKeepBackup, KeepRights(list.file.Get(), list.status, copy.file.Get()));
  WriteSynced(copy.file.Get(), CopyOf(list.file.Get()), FailurePlace::kKeepBackup, FailurePlace::kKeepBackup);
  copy.Name(FailurePlace::kKeepBackup);
  fresh.Name(FailurePlace::kReplaceList);
  if (ChangedSinceRead(place, list)) return std::nullopt;

  const int folder = place.folder.Get();
  const BackupSwap swap = PutBackupInPlace(place, copy.file);
  if (const int error = RenameIn(folder, fresh.file.name, place.name); error != 0) {
    UndoBackup(place, copy.file, swap);
    FailWrite(FailurePlace::kReplaceList, error);
  }
  fresh.file.name.clear();
  if (const int error = SyncFile(folder); error != 0) {
    // Whether the new name lasts is not known: the old bytes, kept in the
    // backup, take the list's name back, and the old backup its own.
    if (RenameIn(folder, place.BackupName(), place.name) != 0) {
      Fail(WriteErrorNumber(error), FailurePlace::kNewListUnsure, error);
    }
    if (swap == BackupSwap::kExchanged && RenameIn(folder, copy.file.name, place.BackupName()) == 0) {
      copy.file.name.clear();
    }
    SyncFile(folder);
    FailWrite(FailurePlace::kSyncListFolder, error);
  }
  const auto links = static_cast<std::size_t>(list.status.st_nlink);
  return ListRewrite{true, false, BackupShown(place), links > 1 ? links - 1 : 0};
}

// A new list, made under the folder's lock and linked into its place, which
// fails where a list has appeared meanwhile. Nothing when the list exists
// now: the caller starts over with it.
std::optional<ListRewrite> Create(const Place& place, const ListChange& change, const ListWriter& write,
                                  Clock::time_point deadline, MadeFolders& made) {
  const int folder = place.folder.Get();
  if (LockFile(folder, LockKind::kExclusive, Remaining(deadline), false) != 0) {
    Fail(ErrorNumber::kPermissionDenied, FailurePlace::kLockListForWrite, EWOULDBLOCK);
  }
  struct Unlock {
    int folder;
    ~Unlock() { UnlockFile(folder); }
  } unlock{folder};
  struct stat status {};
  if (StatIn(folder, place.name, status) != ENOENT) return std::nullopt;
  if (!change(std::string())) {
    made.Remove();
    return ListRewrite{};
  }
  Temp fresh(place, kNewListMode, FailurePlace::kWriteNewList);
  WriteSynced(fresh.file.Get(), write, FailurePlace::kWriteNewList, FailurePlace::kSyncNewList);
  const int error = PublishTempFile(folder, place.name, fresh.file);
  if (error == EEXIST) return std::nullopt;
  Check(FailurePlace::kReplaceList, error);
  if (const int syncError = SyncFile(folder); syncError != 0) {
    RemoveIn(folder, place.name);
    FailWrite(FailurePlace::kSyncListFolder, syncError);
  }
  made.Keep();
  return ListRewrite{true, true, "", 0};
}

ListRewrite Rewrite(const std::string& path, const ListChange& change, const ListWriter& write,
                    const RewriteOptions& options, MadeFolders& made) {
  const Clock::time_point deadline = Clock::now() + options.lockWait;
  Place place = OpenPlace(path, options.createIfMissing, made);
  int changes = 0;
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    struct stat named {};
    if (const int error = FollowTrustedLinks(place, named); error != 0) {
      // A symbolic link that points nowhere: no file to put the list in.
      if (error != ENOENT || place.followedLink) {
        Fail(ListFileOpenError(error, true), FailurePlace::kOpenListFile, error);
      }
      if (!options.createIfMissing) Fail(ErrorNumber::kFileNotFound, FailurePlace::kOpenListFile, error);
      if (std::optional<ListRewrite> created = Create(place, change, write, deadline, made)) return *created;
      continue;
    }
    // Refused before it is opened: a FIFO would wait for a writer.
    if (!S_ISREG(named.st_mode)) {
      Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kListNotAFile, 0, KindOf(named.st_mode));
    }
    std::optional<OpenList> list = OpenTheList(place);
    if (!list) continue;
    if (LockFile(list->file.Get(), LockKind::kExclusive, Remaining(deadline), list->writable) != 0) {
      Fail(ErrorNumber::kPermissionDenied, FailurePlace::kLockListForWrite, EWOULDBLOCK);
    }
    // Another writer may have put a new file in the list's place while we
    // waited for it: then that file is the list.
    if (StatIn(place.folder.Get(), place.name, named) != 0 || !SameFile(named, list->status)) continue;
    if (fstat(list->file.Get(), &list->status) != 0) {
      Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kReadListForWrite, errno);
    }
    RemoveLeftovers(place);
    std::string bytes;
    try {
      bytes = ReadToEnd(list->file.Get(), static_cast<std::size_t>(list->status.st_size));
    } catch (const SystemError& error) {
      Fail(ErrorNumber::kPathFileAccessError, FailurePlace::kReadListForWrite, error.error);
    }
    if (!change(std::move(bytes))) return {};
    if (std::optional<ListRewrite> replaced = Replace(place, *list, write)) return *replaced;
    if (++changes > kMostListChanges) {
      Fail(ErrorNumber::kPermissionDenied, FailurePlace::kListChangedMeanwhile, 0,
           "w\u00e4hrenddessen immer wieder von einem anderen Programm ge\u00e4ndert");
    }
  }
  Fail(ErrorNumber::kPermissionDenied, FailurePlace::kLockListForWrite, EWOULDBLOCK);
}

}  // namespace

ListRewrite RewriteListFileInPieces(const std::string& path, const ListChange& change, const ListWriter& write,
                                    const RewriteOptions& options) {
  MadeFolders made;
  try {
    return Rewrite(path, change, write, options, made);
  } catch (...) {
    made.Remove();
    throw;
  }
}

std::string SplitLinkText(const ListRewrite& rewrite) {
  if (rewrite.otherNames == 0) return "";
  return "; die harte Verkn\u00fcpfung ist getrennt, " +
         (rewrite.otherNames == 1 ? std::string("1 weiterer Name beh\u00e4lt")
                                  : std::to_string(rewrite.otherNames) + " weitere Namen behalten") +
         " die alte Fassung";
}

std::string MergedIntoListText(const std::string& path, const ListRewrite& rewrite, std::size_t added) {
  const std::string entries = Counted(added, "Eintrag", "Eintr\u00e4ge");
  if (rewrite.created) return "Neue Liste " + path + " angelegt (" + entries + ")\n";
  if (!rewrite.written) return path + ": nichts Neues, die Liste bleibt unver\u00e4ndert\n";
  return path + ": " + entries + " eingef\u00fcgt" +
         (rewrite.backupPath.empty() ? "" : "; die alte Fassung liegt in " + rewrite.backupPath) +
         SplitLinkText(rewrite) + "\n";
}

ListRewrite RewriteListFile(const std::string& path,
                            const std::function<std::optional<std::string>(std::string_view oldBytes)>& change,
                            const RewriteOptions& options) {
  std::optional<std::string> newBytes;
  return RewriteListFileInPieces(
      path,
      [&](const std::string& oldBytes) {
        newBytes = change(oldBytes);
        return newBytes.has_value();
      },
      [&](const std::function<void(std::string_view)>& put) { put(*newBytes); }, options);
}

}  // namespace tagesblick
