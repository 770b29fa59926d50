// The run of the program: start-up, the walk over the window of days, the
// end, and the failure report that replaces whatever was still to come.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "console/text_console.h"
#include "driver/window_start.h"
#include "system/file_lock.h"

namespace tagesblick {

// Everything a run takes from the outside world, set up by the entry point.
struct RunSetup {
  std::string numberText;  // the command-line text
  CivilDate today;
  std::string listFilePath = "geb.kal";                  // "-": standard input
  std::chrono::milliseconds lockWait = kReaderLockWait;  // for a writer's lock on the list
  std::function<void()> waitForKey;                      // empty unless input and output are the console
  // Takes a German line for standard error, such as that a stream was too
  // long to be read again at New Year; empty: such lines are dropped.
  std::function<void(const std::string&)> notice;
};

// The notice that a list from a stream was too long to be kept for New Year.
inline constexpr char kStreamTooLongNotice[] =
    "Liste aus dem Datenstrom l\u00e4nger als 64 MiB; nach Neujahr keine Eintr\u00e4ge";

// Lists the window on `console`; returns the exit status.
int RunListing(const RunSetup& setup, TextConsole& console);

// Checks the list file instead and leaves the check's report (UTF-8) in
// `report`; a file that cannot be opened gives the failure report on
// `console`. Returns the exit status: 1 when the file has a problem.
int RunCheck(const RunSetup& setup, TextConsole& console, std::string& report);

}  // namespace tagesblick
