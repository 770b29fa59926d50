#include "driver/failure_report.h"

#include <cerrno>
#include <string_view>

#include "console/code_page_437.h"
#include "system/open_file.h"
#include "system/system_error.h"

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
  for (std::size_t column = module.size(); column < kModuleWidth; ++column) ConsoleWrite(console, ' ');
  WriteText(console, " an Adresse ");
  WriteText(console, FailureAddress(failure.place));
  ConsoleEndLine(console);
}

void WriteKeyPrompt(TextConsole& console) {
  ConsoleEndLine(console);
  WriteText(console,
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");  // code page 437 "ü"
}

std::string SystemErrorText(int error) {
  // A failure's EWOULDBLOCK is always a lock that was not had at once.
  const SystemStep step = error == EWOULDBLOCK ? SystemStep::kLock : SystemStep::kOpen;
  return SystemErrorReason(SystemError{error, step, {}, {}});
}

namespace {

// What the mode could not do, by the step that failed.
std::string WhatFailed(FailurePlace place) {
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

// Where the new list is made beside the old one, the folder refuses.
bool FolderRefuses(const Failure& failure) {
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

std::string KeeperFailureLine(const std::string& path, const Failure& failure, const std::string& stays) {
  std::string why = !failure.reason.empty()    ? std::string(failure.reason)
                    : failure.systemError != 0 ? SystemErrorText(failure.systemError)
                                               : ReasonOf(failure.number);
  if (FolderRefuses(failure)) why = "Ordner \u201e" + FolderOf(path) + "\u201c: " + why;
  std::string line = "tagesblick: " + path + ": " + WhatFailed(failure.place) + " (" + why + ")";
  return stays.empty() ? line : line + "; " + stays;
}

}  // namespace tagesblick
