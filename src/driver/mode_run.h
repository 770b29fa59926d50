// What a mode is handed and what it hands back, so that a test runs it
// in-process as the program runs it: the standard input and output it reads
// and writes, and its exit status with the messages for standard error.
#pragma once

#include <unistd.h>

#include <string>

#include "driver/exit_status.h"

namespace tagesblick {

// The process's own streams, unless a test hands in others.
struct ModeStreams {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
};

struct ModeResult {
  int exitStatus = kExitSuccess;
  std::string message;  // for standard error: German, UTF-8, every line ended
};

// Writes the result's message to standard error and gives its status.
int EndOfMode(const ModeResult& result);

}  // namespace tagesblick
