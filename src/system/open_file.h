// Opening a file or a folder to read it, and the questions asked of a path
// or an open file before it is read: the listing, the calendar export, the
// sort, the vCard import and the contacts all ask them here.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "system/descriptor.h"

namespace tagesblick {

// Opens `path` read-only (never as the controlling terminal). Throws a
// SystemError of step kOpen; where the folder that should hold the file is
// missing, its `folder` names that folder.
Descriptor OpenForReading(const std::string& path);

// Opens `path` with `flags` (O_RDONLY and the like; it never becomes the
// controlling terminal and closes on exec). Throws a SystemError of step
// kOpen.
Descriptor OpenPath(const std::string& path, int flags);

// Opens `name` in the open folder `folder` with `flags`, as OpenPath does.
// `shownName` names it in the failure.
Descriptor OpenInFolder(int folder, const std::string& name, int flags, std::string_view shownName = {});

// Makes reads of `fd` wait for their bytes again (clears O_NONBLOCK).
void WaitForBytes(int fd);

// OpenForReading, and a folder refused with EISDIR, the step kOpen.
Descriptor OpenFileForReading(const std::string& path);

// The status of an open file (fstat). Throws a SystemError of step kStatus.
struct stat StatusOf(int fd, std::string_view name = {});

// The file's position, or -1 where it has none (a pipe, a terminal).
long long PositionOf(int fd);

// Moves to `offset` from the file's start; false where the file cannot seek.
bool SeekTo(int fd, long long offset);

// A copy of `fd` that closes on exec. Throws a SystemError of step
// kDuplicate.
Descriptor Duplicate(int fd, std::string_view name = {});

// The status of what `path` names, its links followed (stat); false when
// the path leads nowhere.
bool PathStatus(const std::string& path, struct stat& status);

// Nothing stands at `path`, or a part of it is no folder: the next place
// may be tried. Anything else there, readable or not, counts as present.
bool PathIsMissing(const std::string& path);

}  // namespace tagesblick
