// What a mode's run hands back to the entry point, so that a test can run
// the mode in-process and look at all it gives.
#pragma once

#include <string>

namespace tagesblick {

struct ModeRun {
  int exitStatus = 0;
  std::string message;  // for standard error: German lines, each ended by a line end
};

}  // namespace tagesblick
