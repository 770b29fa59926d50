// --vcard: the birthdays and anniversaries of vCard files brought into the
// list, which is written only through the safe rewrite.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/mode_run.h"
#include "system/file_lock.h"

namespace tagesblick {

struct ImportSetup {
  std::vector<std::string> vcardPaths;  // in the order given; "-": streams.input
  // From ListFileToWrite; "-": the list comes from streams.input and goes,
  // merged, to streams.output, and no file is written.
  std::string listFilePath;
  int currentYear = 0;                                   // later years are left out
  std::chrono::milliseconds lockWait = kWriterLockWait;  // for the list's lock
  ModeStreams streams;
};

// Runs the import; the message holds each file's summary and the list's,
// or the failure.
ModeResult RunImport(const ImportSetup& setup);

// RunImport of the command line's files on the process's streams; returns
// the exit status.
int RunImportCommand(const Invocation& invocation, const std::string& listFilePath, int currentYear);

}  // namespace tagesblick
