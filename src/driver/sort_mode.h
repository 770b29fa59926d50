// --sortieren: the list file put in the order in which the listing shows
// every line, written safely; or, for "--datei -", standard input sorted to
// standard output.
#pragma once

#include <chrono>
#include <string>

#include "driver/mode_run.h"
#include "system/file_lock.h"

namespace tagesblick {

struct SortSetup {
  std::string listFilePath;  // "-": the list comes from streams.input and goes, sorted, to streams.output
  std::chrono::milliseconds lockWait = kWriterLockWait;  // for the list's lock
  ModeStreams streams;
};

// Sorts the list; the message is the summary or the failure.
ModeResult RunSort(const SortSetup& setup);

// RunSort on the process's streams; returns the exit status.
int RunSortCommand(const std::string& listFilePath);

}  // namespace tagesblick
