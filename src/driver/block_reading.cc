/*
 * Reads a descriptor until read gives 0, using one buffer for every block, so a sink must copy
 * whatever it needs after its call returns.
 */
#include "driver/block_reading.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tagesblick {

void ReadBlocksInTurn(int fd, std::size_t blockSize, const BlockSink& take) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
  for (;;) {
    const ssize_t got = read(fd, buffer.get(), blockSize);
    if (got == 0) return;
    if (got < 0) {
      // A signal interrupted the read before it delivered bytes, so it is repeated.
      if (errno == EINTR) continue;
      throw BlockReadError{errno};
    }
    take(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
  }
}

}  // namespace tagesblick
