/*
 * Reads a descriptor to its end; only a SystemError goes through `refused`, other exceptions such
 * as std::bad_alloc pass it by.
 */
#include "keeping/whole_input.h"

#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {

std::string WholeInput(int fd, std::size_t sizeHint, const std::function<void(int)>& refused) {
  try {
    return ReadToEnd(fd, sizeHint);
  } catch (const SystemError& failure) {
    refused(failure.error);
    throw;
  }
}

}  // namespace tagesblick
