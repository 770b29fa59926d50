/*
 * Moves bytes between descriptors and memory, hiding interrupted calls and short transfers.
 * ReadFull and ReadToEnd are loops over ReadSome and leave retrying and throwing to it; WriteAll
 * is a throwing shell around WriteAllOrError. An end of file is reported by a count of 0 or a
 * short total, not as an error.
 */
#include "system/read_write.h"

#include <unistd.h>

#include <cerrno>

#include "system/system_error.h"

namespace tagesblick {

// Ask for at least one byte: a count of 0 also returns 0, which reads as the end. Both loops built
// on this keep to that.
std::size_t ReadSome(int fd, char* into, std::size_t count, std::string_view name) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowSystemError(SystemStep::kRead, name);
  }
}

std::size_t ReadSomeAt(int fd, char* into, std::size_t count, off_t offset, std::string_view name) {
  for (;;) {
    const ssize_t got = pread(fd, into, count, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowSystemError(SystemStep::kRead, name);
  }
}

std::size_t ReadFull(int fd, char* into, std::size_t count, std::string_view name) {
  std::size_t filled = 0;
  while (filled < count) {
    const std::size_t got = ReadSome(fd, into + filled, count - filled, name);
    // Only 0 means the end; a pipe may give fewer bytes than asked and still have more to come.
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

std::string ReadToEnd(int fd, std::size_t sizeHint, std::string_view name) {
  std::string bytes;
  bytes.resize(sizeHint + 1);  // one more: the end is seen without growing
  std::size_t filled = 0;
  for (;;) {
    // With a hint of 100 the room is 101, so after 100 bytes the next read finds the end in the
    // spare byte. Without a hint the room grows 1, 2, 4, 8; the spare byte also keeps it from
    // starting at 0, which doubling could not enlarge.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::size_t got = ReadSome(fd, bytes.data() + filled, bytes.size() - filled, name);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

int WriteAllOrError(int fd, std::string_view bytes) noexcept {
  const int saved = errno;  // a signal handler leaves errno as it found it
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // No byte taken and no error: the device has no room left.
      error = wrote < 0 ? errno : ENOSPC;
      break;
    }
    // If 4 of 10 bytes went, the next call starts at the fifth and offers 6.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  errno = saved;
  return error;
}

void WriteAll(int fd, std::string_view bytes, std::string_view name) {
  // The number must be passed on explicitly, because WriteAllOrError has put the earlier errno
  // back.
  const int error = WriteAllOrError(fd, bytes);
  if (error != 0) ThrowSystemErrorNumber(error, SystemStep::kWrite, name);
}

}  // namespace tagesblick
