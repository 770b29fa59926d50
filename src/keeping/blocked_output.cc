/*
 * Gathers pieces in a fixed buffer; a piece as large as the buffer bypasses it, after the gathered
 * bytes have gone out.
 */
#include "keeping/blocked_output.h"

#include <cstring>
#include <utility>

#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {

BlockedOutput::BlockedOutput(int out) : fd(out), block(kOutputBlock) {}

BlockedOutput::BlockedOutput(int out, std::function<void(int)> refused)
    : fd(out), refusedWrite(std::move(refused)), block(kOutputBlock) {}

void BlockedOutput::WriteAll(std::string_view bytes) const {
  try {
    tagesblick::WriteAll(fd, bytes);
  } catch (const SystemError& failure) {
    if (refusedWrite) refusedWrite(failure.error);
    throw;
  }
}

void BlockedOutput::Flush() {
  WriteAll(std::string_view(block.data(), filled));
  // Not reached when the write throws: the bytes then still count as gathered.
  filled = 0;
}

void BlockedOutput::Put(std::string_view piece) {
  // Also keeps the order for a large piece, which is written directly below.
  if (filled + piece.size() > block.size()) Flush();
  if (piece.size() >= block.size()) return WriteAll(piece);
  std::memcpy(block.data() + filled, piece.data(), piece.size());
  filled += piece.size();
}

}  // namespace tagesblick
