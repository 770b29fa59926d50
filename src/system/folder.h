// A folder opened once, and every later step in it by a plain name relative
// to its descriptor: a folder renamed or swapped for a symbolic link
// meanwhile cannot lead a step elsewhere. Each call returns 0 or the errno
// of its refusal rather than throwing: the callers tell ENOENT, EEXIST and
// an unsupported rename exchange apart to fall back, name their own
// failure place, and let cleanup steps fail quietly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tagesblick {

// The folder and the last name of a path: "a/b" gives "a" and "b", "b"
// gives "." and "b", "/b" gives "/" and "b".
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// Opens the folder `path`, relative to the folder `base` (AT_FDCWD: the
// current one); the descriptor, or -1 with errno set.
int OpenFolderAt(int base, const std::string& path);

// The file named `name` itself, a symbolic link not followed.
int StatIn(int folder, const std::string& name, struct stat& status);

// The target of the symbolic link `name`.
int ReadLinkIn(int folder, const std::string& name, std::string& target);

// Opens `name` with `flags` (O_NOFOLLOW and O_CLOEXEC added); the
// descriptor, or -1 with errno set.
int OpenIn(int folder, const std::string& name, int flags, mode_t mode = 0);

// renameat2 with `flags` (0, RENAME_NOREPLACE, RENAME_EXCHANGE).
int RenameIn(int folder, const std::string& from, const std::string& to, unsigned flags = 0);

// A second name for a file; never replaces.
int LinkIn(int folder, const std::string& existing, const std::string& name);

int RemoveIn(int folder, const std::string& name);
int MakeFolderIn(int folder, const std::string& name, mode_t mode);
int RemoveFolderIn(int folder, const std::string& name);

// fsync of a file or a folder.
int SyncFile(int fd);

// The names in the folder that begin with `prefix`.
std::vector<std::string> NamesIn(int folder, std::string_view prefix);

// Whether `a` and `b` are the same file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tagesblick
