#include "system/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tagesblick {
namespace {

// Whom an entry of `folder` names; false for what is neither a file nor a
// folder, or is gone.
bool Look(int folder, const dirent& entry, dev_t folderDevice, FolderEntry& found) {
  found.name = entry.d_name;
  // Most entries say what they are: only a link, or a file system that does
  // not tell, costs a look.
  if (entry.d_type == DT_REG || entry.d_type == DT_DIR) {
    found.device = folderDevice;
    found.inode = entry.d_ino;
    found.folder = entry.d_type == DT_DIR;
    return true;
  }
  struct stat status {};
  if (fstatat(folder, entry.d_name, &status, 0) != 0) return false;
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return false;
  found.device = status.st_dev;
  found.inode = status.st_ino;
  found.folder = S_ISDIR(status.st_mode);
  return true;
}

}  // namespace

std::vector<FolderEntry> FolderEntries(int fd, int& error) {
  error = 0;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = errno;
    close(fd);
    return {};
  }
  DIR* const folder = fdopendir(fd);
  if (folder == nullptr) {
    error = errno;
    close(fd);
    return {};
  }
  std::vector<FolderEntry> found;
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') {
      FolderEntry one;
      if (Look(dirfd(folder), *entry, status.st_dev, one)) found.push_back(std::move(one));
    }
    errno = 0;
  }
  error = errno;
  closedir(folder);
  return found;
}

}  // namespace tagesblick
