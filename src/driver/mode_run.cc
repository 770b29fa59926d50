/*
 * Ends a mode by writing its message to standard error, then returning its status.
 */
#include "driver/mode_run.h"

#include "system/read_write.h"

namespace tagesblick {

int EndOfMode(const ModeResult& result) {
  WriteAllOrError(STDERR_FILENO, result.message);
  return result.exitStatus;
}

}  // namespace tagesblick
