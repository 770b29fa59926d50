// The run of the program: start-up, the walk over the window of days, the
// end, and the failure report that replaces whatever was still to come.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
  std::vector<std::string> contactPaths;  // --kontakte, in the order given
  // With contacts: the default list is not there, and counts as empty.
  bool listMissing = false;
  // Lines for `notice` when the list is not found; empty when --datei named
  // it. Without --datei the list is opened where there is one, so a list
  // not found is at neither place that is tried.
  std::vector<std::string> missingListHint;
};

// The notice that a list from a stream was too long to be kept for New Year.
inline constexpr char kStreamTooLongNotice[] =
    "Liste aus dem Datenstrom l\u00e4nger als 64 MiB; nach Neujahr keine Eintr\u00e4ge";

// Lists the window on `console`; returns the exit status: 1 when a
// --kontakte path failed, which is said in one notice each after the last
// day's line.
int RunListing(const RunSetup& setup, TextConsole& console);

// What --pruefen gives: the report (UTF-8) for standard output, or, for a
// list that cannot be read, `message` for standard error: the line in the
// keeper's form, then `missingListHint`'s, each ended by a line end. With
// contacts and no list at all, `message` says so and the report is the
// contacts'.
struct CheckRun {
  int exitStatus = 0;  // 1 when the file or a contact has a problem, or the file cannot be read
  std::string report;
  std::string message;
};

// Checks the list file, and the contacts, instead of listing them; never
// waits for a key. With `writeReport`, the report of a list checked alone
// goes to it in pieces as it is made, so that a report of millions of lines
// is never held; `report` then stays empty.
CheckRun RunCheck(const RunSetup& setup, const std::function<void(std::string_view)>& writeReport = {});

}  // namespace tagesblick
