#include "keeping/blocked_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tagesblick {

BlockedOutput::BlockedOutput(int out, std::function<void(int)> refused)
    : fd(out), refusedWrite(std::move(refused)), block(kOutputBlock) {}

void BlockedOutput::WriteAll(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      refusedWrite(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void BlockedOutput::Flush() {
  WriteAll(std::string_view(block.data(), filled));
  filled = 0;
}

void BlockedOutput::Put(std::string_view piece) {
  if (filled + piece.size() > block.size()) Flush();
  if (piece.size() >= block.size()) return WriteAll(piece);
  std::memcpy(block.data() + filled, piece.data(), piece.size());
  filled += piece.size();
}

}  // namespace tagesblick
