// The one failure type of the program: an error number, its German message,
// and the place where it arose. Thrown where a step fails, caught once by the
// driver's entry point, which turns it into the failure report.
#pragma once

#include <string_view>

namespace tagesblick {

enum class ErrorNumber {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Every step that can fail. Each has a fixed module and address (see
// failure.cc), so a report points a maintainer at one line of code.
enum class FailurePlace {
  kArgumentRounding,
  kClockDateRounding,
  kOutOfMemory,
  kDayOfYearRange,
  kOpenListFile,
  kLockListFile,
  kReadListFile,
  kListFieldRounding,
  kColourCodeRounding,
  kNumberValueOverflow,
  kNumberIntegerMark,
  kNumberLongMark,
  // Rewriting the list file (--sortieren, --vcard).
  kLockListForWrite,
  kReadListForWrite,
  kListNotAFile,       // a FIFO, a device, a folder
  kUntrustedListLink,  // a symbolic link of another user
  kCreateListFolder,
  kWriteNewList,
  kSyncNewList,
  kKeepBackup,
  kReplaceList,
  kSyncListFolder,
  kListChangedMeanwhile,  // the list is as another program left it
  kNewListUnsure,         // the new list is in place, whether it lasts is not known
  kMoveListLines,
};

struct Failure {
  ErrorNumber number;
  FailurePlace place;
  int systemError = 0;  // the errno of a refused system call, where one is known
  // Where no errno says why: German, UTF-8, for the keeper's messages.
  std::string_view reason = {};
};

// The German message of an error number, in code page 437 (the console's
// own character set): "Überlauf" begins with byte 0x9A.
std::string_view FailureMessage(ErrorNumber number);

// The module of a place: the subsystem whose function raised the failure,
// at most eight characters.
std::string_view FailureModule(FailurePlace place);

// The address of a place, "SSSS:OOSS": subsystem, then operation and step.
std::string_view FailureAddress(FailurePlace place);

}  // namespace tagesblick
