// The one result of a failed system call: its errno, what was being done and
// the file or folder concerned. Thrown where the call fails; each mode turns
// it into its own message at its edge.
#pragma once

#include <string>
#include <string_view>

namespace tagesblick {

// What the program was doing when the system refused.
enum class SystemStep {
  kOpen,
  kOpenFolder,
  kCreate,
  kMakeFolder,
  kRead,
  kWrite,
  kSeek,
  kStatus,
  kLock,
  kSync,
  kSyncFolder,
  kRename,
  kLink,
  kUnlink,
  kReadLink,
  kAttributes,
  kOwner,
  kDuplicate,
  kClose,
};

struct SystemError {
  int error = 0;  // errno
  SystemStep step = SystemStep::kOpen;
  std::string path;    // the file, as the user named it; empty for a stream
  std::string folder;  // the folder, where it and not the file is the cause
};

// Throws the failure of `step` with the errno of the call that just failed.
[[noreturn]] void ThrowSystemError(SystemStep step, std::string_view path = {}, std::string_view folder = {});

// Throws the failure of `step` with the given errno.
[[noreturn]] void ThrowSystemErrorNumber(int error, SystemStep step, std::string_view path = {},
                                         std::string_view folder = {});

// The step as German words that follow "beim": "Lesen", "Umbenennen".
std::string_view SystemStepText(SystemStep step);

// Why it failed, German (UTF-8): the errno's text, except where the step
// gives the errno a meaning of its own (a lock refused at once: "von einem
// anderen Programm gesperrt"), and with the folder named where it is the
// cause ("Verzeichnis sub nicht vorhanden").
std::string SystemErrorReason(const SystemError& error);

}  // namespace tagesblick
