// The files and folders a folder holds, read once: each with its name and
// the file it names (a symbolic link followed), for a walk that reads a
// file reached twice only once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tagesblick {

struct FolderEntry {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  bool folder = false;  // else a regular file
};

// The regular files and folders in the open folder `fd`, which it takes
// and closes; names beginning with "." are passed over, as the shell's
// globs pass them over, and so is whatever is neither or gone meanwhile.
// `error` is the errno of a folder that could not be read to its end (0
// when it was), and the entries are those read before.
std::vector<FolderEntry> FolderEntries(int fd, int& error);

}  // namespace tagesblick
