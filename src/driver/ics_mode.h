// --ics: the list as an iCalendar file on standard output, and a German
// summary of what was left out; --ics=ORDNER: the same events kept in a
// folder, one file each. Here the list and the contacts are opened and
// read; what the calendar holds is decided in ical.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "driver/mode_run.h"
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
  // A list "-" is read from the input; the calendar goes to the output,
  // but for a folder.
  ModeStreams streams;
};

// Writes the calendar to the output stream, or to the folder; the message
// is the summary, or the line of the failure where the list cannot be
// opened or read, the calendar not be written or a folder not be brought
// to it (nothing more then goes to the output).
ModeResult RunIcs(const IcsSetup& setup);

}  // namespace tagesblick
