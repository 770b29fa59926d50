#include "system/descriptor.h"

#include <unistd.h>

#include <cerrno>

#include "system/system_error.h"

namespace tagesblick {

void Descriptor::Reset(int fd) noexcept {
  if (owned >= 0 && owned != fd) (void)close(owned);
  owned = fd;
}

void Descriptor::Close(std::string_view name) {
  const int fd = Release();
  // EINTR still closed the descriptor on Linux: trying again could close
  // one that another thread has just been given.
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) ThrowSystemError(SystemStep::kClose, name);
}

}  // namespace tagesblick
