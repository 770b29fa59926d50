// --ics: the list as an iCalendar file on standard output, a yearly event
// for every entry that the listing shows in every year, and a German
// summary of what was left out; --ics=ORDNER: the same events kept in a
// folder, one file each.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "system/file_lock.h"
#include "text/int16.h"

namespace tagesblick {

struct IcsSetup {
  std::string listFilePath = "geb.kal";                  // "-": standard input
  std::chrono::milliseconds lockWait = kReaderLockWait;  // for a writer's lock on the list
  Int16 currentYear = 0;                                 // of --datum or the clock
  std::time_t runTime = 0;                               // DTSTAMP of a list read from standard input
                                                         // and of the events a folder takes anew
  std::string folderPath;                                // --ics=ORDNER; empty for standard output
  std::vector<std::string> contactPaths;                 // --kontakte: their dates become events too
};

// Writes the calendar to `calendar` (a plain console: its bytes go out as
// they are), or to the folder, and leaves the summary line (UTF-8) in
// `summary`; a list that cannot be opened or read, or a folder that cannot
// be written, leaves the line of its failure there instead.
// Returns the exit status.
int RunIcs(const IcsSetup& setup, TextConsole& calendar, std::string& summary);

}  // namespace tagesblick
