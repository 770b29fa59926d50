/*
 * Runs the sort of a list and turns its outcome into a message and an exit status. RunSortCommand
 * prepares the process and hands RunSort's result to EndOfMode; RunSort picks the stream or the
 * file and catches the failures. FailureText adds to a failure what became of the list, chosen by
 * the place where the failure arose.
 */
#include "driver/sort_mode.h"

#include <cerrno>
#include <csignal>
#include <new>

#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "keeping/sort_plan.h"
#include "system/system_error.h"
#include "text/failure.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

// Picks the failures that are reported with "ist unverändert"; a place not listed here, such as
// kOutOfMemory, gets no statement about the list.
bool RewritesList(FailurePlace place) {
  switch (place) {
    case FailurePlace::kLockListForWrite:
    case FailurePlace::kReadListForWrite:
    case FailurePlace::kListNotAFile:
    case FailurePlace::kUntrustedListLink:
    case FailurePlace::kCreateListFolder:
    case FailurePlace::kWriteNewList:
    case FailurePlace::kSyncNewList:
    case FailurePlace::kKeepBackup:
    case FailurePlace::kReplaceList:
    case FailurePlace::kSyncListFolder:
    case FailurePlace::kMoveListLines: return true;
    default: return false;
  }
}

// "tagesblick: geb.kal: nicht geschrieben (kein Platz mehr auf dem Gerät);
// geb.kal ist unverändert"
std::string FailureText(const std::string& name, const Failure& failure) {
  std::string stays;
  if (failure.place == FailurePlace::kListChangedMeanwhile) {
    stays = name + " bleibt, wie das andere Programm die Liste hinterlie\u00df";
  } else if (failure.place == FailurePlace::kNewListUnsure) {
    stays = "die sortierte Liste steht schon an ihrem Platz, die alte Fassung liegt in " + name + ".bak";
  } else if (RewritesList(failure.place)) {
    stays = name + " ist unver\u00e4ndert";
  }
  // RewritesList holds this place too, so `stays` already says that the list is unchanged, and the
  // hint is joined on after it.
  if (failure.place == FailurePlace::kListNotAFile) {
    stays += "; einen Datenstrom sortiert tagesblick --sortieren --datei - < " + name;
  }
  return KeeperFailureLine(name, failure, stays) + "\n";
}

}  // namespace

ModeResult RunSort(const SortSetup& setup) {
  const std::string& path = setup.listFilePath;
  const std::string name = InputName(path);
  try {
    const std::string summary = path == kStandardInputPath
                                    ? SortListStream(setup.streams.input, setup.streams.output, name)
                                    : SortListFile(path, setup.lockWait);
    // The summary goes out as the message, thus on standard error, where it cannot mix with a list
    // sorted to standard output.
    return {kExitSuccess, summary + "\n"};
  } catch (const Failure& failure) {
    return {kExitFailure, FailureText(name, failure)};
  } catch (const SystemError& failure) {
    // Only the streams of "-" are read and written here.
    return {kExitFailure, KeeperFailureLine(failure) + "\n"};
  } catch (const std::bad_alloc&) {
    return {kExitFailure,
            FailureText(name, Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory, ENOMEM})};
  }
}

int RunSortCommand(const std::string& listFilePath) {
  // Past a file size limit a write then fails with EFBIG, which is reported,
  // instead of ending the program midway.
  signal(SIGXFSZ, SIG_IGN);
  // Only the path is set below; the lock wait and the streams keep SortSetup's defaults.
  SortSetup setup;
  setup.listFilePath = listFilePath;
  return EndOfMode(RunSort(setup));
}

}  // namespace tagesblick
