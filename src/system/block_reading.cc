/*
 * Loops over one reused buffer until a read gives zero bytes, the end of the input.
 */
#include "system/block_reading.h"

#include <memory>

#include "system/read_write.h"

namespace tagesblick {

void ReadBlocksInTurn(int fd, std::size_t blockSize, const BlockSink& take) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
  for (;;) {
    const std::size_t got = ReadSome(fd, buffer.get(), blockSize);
    if (got == 0) return;
    // The next read overwrites these bytes, so `take` has to copy what it keeps.
    take(std::string_view(buffer.get(), got));
  }
}

}  // namespace tagesblick
