// A file being made in a folder before it takes its real name: nameless
// (O_TMPFILE) where the file system allows, so that a run killed midway
// leaves nothing; else under a unique random name made with O_EXCL, which
// no other run or user can have taken before.
#pragma once

#include <sys/types.h>

#include <string>

#include "system/descriptor.h"

namespace tagesblick {

// Six random letters or digits follow the prefix of a temporary name.
inline constexpr std::size_t kTempNameRandomCharacters = 6;

struct TempFile {
  Descriptor file;   // open for writing
  std::string name;  // empty while nameless

  int Get() const { return file.Get(); }
};

// Makes a new file in `folder` with `mode` (less the umask); a name, where
// one is needed, begins with `prefix`. 0 or the errno of the refusal.
int CreateTempFile(int folder, const std::string& prefix, mode_t mode, TempFile& file);

// Gives a nameless file a unique name beginning with `prefix`, so that it
// can be renamed over another file (a link cannot replace); a named one
// keeps its name.
int NameTempFile(int folder, const std::string& prefix, TempFile& file);

// Links the file in as `name`, which must not exist yet (EEXIST when it
// does); a temporary name goes.
int PublishTempFile(int folder, const std::string& name, TempFile& file);

// Removes the file's temporary name, if it has one, and closes it.
void DiscardTempFile(int folder, TempFile& file);

}  // namespace tagesblick
