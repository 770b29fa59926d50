// --ics=ORDNER: the list's calendar kept in a folder, one file per event, as
// a vdir that a sync client (vdirsyncer) carries to a CalDAV server. Only
// what changed is written, and only this program's files are removed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "system/system_error.h"

namespace tagesblick {

struct FolderCounts {
  std::size_t added = 0;
  std::size_t changed = 0;
  std::size_t removed = 0;
  std::size_t unchanged = 0;
  std::size_t foreign = 0;  // other programs' files, left alone
};

// Brings the folder `path` (made, mode 0700, where it is missing) to the
// events of `calendar`, a calendar of the stored form: each new or changed
// event is written to a file beside its own, synced and renamed into place,
// our files of events no longer there are removed, and the folder is synced
// once at the end; a file whose event is unchanged is not touched. All of it
// relative to the folder opened once. Throws SystemError.
FolderCounts WriteCalendarFolder(const std::string& path, std::string_view calendar);

// The counts for the summary: "1 neu, 0 geändert, 2 entfernt, 3
// unverändert", and the files left alone where there are any.
std::string FolderCountsText(const FolderCounts& counts);

// The line for standard error, without a line end, when the folder could
// not be brought to the calendar: "tagesblick: PATH: Fehler beim Schreiben
// (Datei zu groß); ...".
std::string CalendarFolderFailureLine(const SystemError& error);

}  // namespace tagesblick
