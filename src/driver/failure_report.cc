/*
 * Words failures in two ways: as a report in code page 437 on the text console, and as a single
 * UTF-8 line for standard error. The line is put together by KeeperLine from the path, what did
 * not happen, why, and optionally what stays as it was. The two KeeperFailureLine functions choose
 * those pieces, one from a recorded Failure, the other from a SystemError. Reasons mostly pass
 * through SystemErrorReason, so both word the same errno alike.
 */
#include "driver/failure_report.h"

#include <cerrno>
#include <string_view>

#include "system/folder.h"
#include "system/system_error.h"
#include "text/code_page_437.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

constexpr std::size_t kModuleWidth = 8;

void WriteText(TextConsole& console, std::string_view text) {
  for (const char character : text) ConsoleWrite(console, character);
}

}  // namespace

void WriteFailureReport(TextConsole& console, const Failure& failure) {
  ConsoleEndLine(console);
  WriteText(console, FailureMessage(failure.number));
  WriteText(console, " in Modul ");
  const std::string_view module = FailureModule(failure.place);
  WriteText(console, module);
  // Pads the module name so that the address starts in the same column: a name of 5 characters
  // gets 3 blanks. A longer name than 8 is neither padded nor cut.
  for (std::size_t column = module.size(); column < kModuleWidth; ++column) ConsoleWrite(console, ' ');
  WriteText(console, " an Adresse ");
  WriteText(console, FailureAddress(failure.place));
  ConsoleEndLine(console);
}

void WriteKeyPrompt(TextConsole& console) {
  ConsoleEndLine(console);
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // "c" of "cken" would become part of it.
  WriteText(console,
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");  // code page 437 "ü"
}

namespace {

// The reason of an errno that a failure records, from the one errno table.
std::string SystemErrorText(int error) {
  // A failure's EWOULDBLOCK is always a lock that was not had at once.
  const SystemStep step = error == EWOULDBLOCK ? SystemStep::kLock : SystemStep::kOpen;
  return SystemErrorReason(SystemError{error, step, {}, {}});
}

// What the mode could not do, by the step that failed.
std::string WhatFailed(FailurePlace place) {
  // A place not listed falls to the default and is told as a failed read, so a new place that
  // writes needs a case here.
  switch (place) {
    case FailurePlace::kCreateListFolder: return "Ordner nicht angelegt";
    case FailurePlace::kLockListForWrite:
    case FailurePlace::kListNotAFile:
    case FailurePlace::kUntrustedListLink:
    case FailurePlace::kWriteNewList:
    case FailurePlace::kSyncNewList:
    case FailurePlace::kReplaceList:
    case FailurePlace::kSyncListFolder:
    case FailurePlace::kListChangedMeanwhile:
    case FailurePlace::kKeepBackup: return "nicht geschrieben";
    case FailurePlace::kNewListUnsure: return "geschrieben, ob es so bleibt, ist ungewiss";
    case FailurePlace::kMoveListLines: return "nicht umgestellt";
    case FailurePlace::kOutOfMemory: return "nicht bearbeitet";
    default: return "nicht zu lesen";
  }
}

// The answer decides both the wording and which standard stream is named when the failure has no
// path.
bool WritesFile(SystemStep step) {
  switch (step) {
    case SystemStep::kCreate:
    case SystemStep::kMakeFolder:
    case SystemStep::kWrite:
    case SystemStep::kSync:
    case SystemStep::kSyncFolder:
    case SystemStep::kRename:
    case SystemStep::kLink:
    case SystemStep::kUnlink: return true;
    default: return false;
  }
}

// Where the new list is made beside the old one, the folder refuses.
bool FolderRefuses(const Failure& failure) {
  // For the writing steps just a refusal of access or a read-only file system is blamed on the
  // folder. A full disk (ENOSPC) while writing the new list gives false and is explained by its
  // errno alone.
  const int error = failure.systemError;
  switch (failure.place) {
    case FailurePlace::kCreateListFolder: return true;
    case FailurePlace::kWriteNewList:
    case FailurePlace::kKeepBackup:
    case FailurePlace::kReplaceList:
    case FailurePlace::kSyncListFolder: return error == EACCES || error == EPERM || error == EROFS;
    default: return failure.number == ErrorNumber::kPathNotFound;
  }
}

// Why, where no refused system call tells.
std::string ReasonOf(ErrorNumber number) {
  // Numbers with a matching errno borrow its wording. kPermissionDenied goes through EWOULDBLOCK
  // and so gets the text for a held lock, not the one for missing rights. The remaining messages
  // are in code page 437 and are converted.
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall: return "umgestellt l\u00e4sen sich Zeilen anders";
    case ErrorNumber::kOutOfStringSpace: return SystemErrorText(ENOMEM);
    case ErrorNumber::kFileNotFound:
    case ErrorNumber::kPathNotFound: return SystemErrorText(ENOENT);
    case ErrorNumber::kPermissionDenied: return SystemErrorText(EWOULDBLOCK);
    case ErrorNumber::kPathFileAccessError: return SystemErrorText(EACCES);
    default: return ShownAsUtf8(FailureMessage(number));
  }
}

}  // namespace

// Gives "tagesblick: PATH: HAPPENED (WHY); STAYS", without the last part when `stays` is empty.
// There is no line break at the end; the caller adds it.
std::string KeeperLine(const std::string& path, const std::string& happened, const std::string& why,
                       const std::string& stays) {
  std::string line = "tagesblick: " + path + ": " + happened + " (" + why + ")";
  return stays.empty() ? line : line + "; " + stays;
}

std::string KeeperFailureLine(const std::string& path, const Failure& failure, const std::string& stays) {
  std::string why;
  // The order matters: a reason already recorded wins, then the folder, then the bare errno, then
  // the error number. With errno tested before the folder, an EACCES there would be explained
  // without naming the folder.
  if (!failure.reason.empty()) {
    why = failure.reason;
  } else if (FolderRefuses(failure)) {
    // The folder can be to blame with no errno recorded, as with kPathNotFound; it is then told as
    // missing.
    const int error = failure.systemError != 0 ? failure.systemError : ENOENT;
    why = SystemErrorReason(SystemError{error, SystemStep::kOpen, path, FolderOfPath(path)});
  } else if (failure.systemError != 0) {
    why = SystemErrorText(failure.systemError);
  } else {
    why = ReasonOf(failure.number);
  }
  return KeeperLine(path, WhatFailed(failure.place), why, stays);
}

std::string KeeperFailureLine(const SystemError& failure, const std::string& stays) {
  const bool writing = WritesFile(failure.step);
  // An empty path means a standard stream, and the step tells which: writing names the output,
  // anything else the input.
  const std::string path = !failure.path.empty() ? failure.path
                           : writing             ? "Standardausgabe"
                                                 : std::string(kStandardInputName);
  return KeeperLine(path, writing ? "nicht geschrieben" : "nicht zu lesen", SystemErrorReason(failure), stays);
}

}  // namespace tagesblick
