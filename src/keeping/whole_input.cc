#include "keeping/whole_input.h"

#include <unistd.h>

#include <cerrno>

namespace tagesblick {

std::string WholeInput(int fd, std::size_t sizeHint, const std::function<void(int)>& refused) {
  std::string bytes;
  bytes.resize(sizeHint + 1);  // one more: the end is seen without growing
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      refused(errno);
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace tagesblick
