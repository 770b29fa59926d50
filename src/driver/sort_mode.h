// --sortieren: the list file put in the order in which the listing shows
// every line, written safely; or, for "--datei -", standard input sorted to
// standard output.
#pragma once

#include <chrono>
#include <string>

namespace tagesblick {

struct SortRun {
  int exitStatus = 0;
  std::string message;  // German, UTF-8, for standard error: the summary or the failure
};

// Sorts the list at `path`, waiting up to `lockWait` for its lock; "-"
// reads the list from `inputFd` and writes it, sorted, to `outputFd`.
SortRun RunSort(const std::string& path, int inputFd, int outputFd, std::chrono::milliseconds lockWait);

// RunSort on the standard streams, its message on standard error; returns
// the exit status.
int RunSortCommand(const std::string& path);

}  // namespace tagesblick
