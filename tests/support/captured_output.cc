/*
 * Keeps a stream's output in an anonymous memory file that lives as long as the object.
 */
#include "support/captured_output.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace tagesblick::testing {

CapturedOutput::CapturedOutput() : fd(memfd_create("ausgabe", MFD_CLOEXEC)) {
  if (fd < 0) throw std::runtime_error("memfd_create failed");
}

CapturedOutput::~CapturedOutput() { close(fd); }

std::string CapturedOutput::Bytes() const {
  std::string bytes;
  char piece[65536];
  // pread takes its own offset, so reading does not move the position the writer goes on from.
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, piece, sizeof piece, at);
    if (got <= 0) return bytes;
    bytes.append(piece, static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace tagesblick::testing
