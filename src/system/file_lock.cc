#include "system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tagesblick {
namespace {

using Clock = std::chrono::steady_clock;

// The pause between two tries grows from a millisecond up to this, so that
// a short run of another program is waited for briefly and a long one
// costs few tries.
constexpr std::chrono::milliseconds kLongestPause{50};

enum class Try { kHad, kBusy };

Try TryFlock(int fd, LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (flock(fd, operation) == 0) return Try::kHad;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Try::kBusy : Try::kHad;
  }
}

Try TryRecordLock(int fd, LockKind kind) {
  struct flock whole {};
  whole.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return Try::kHad;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? Try::kBusy : Try::kHad;
  }
}

// Tries `attempt` until it succeeds or the time is up.
template <typename Attempt>
bool Within(Clock::time_point deadline, Attempt attempt) {
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (attempt() == Try::kHad) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace

int LockFile(int fd, LockKind kind, std::chrono::milliseconds wait, bool recordLock) {
  // Every run of this program takes flock first, so one that holds it and
  // waits for the record lock waits only for another kind of program.
  const Clock::time_point deadline = Clock::now() + wait;
  if (!Within(deadline, [&] { return TryFlock(fd, kind); })) return EWOULDBLOCK;
  if (recordLock && !Within(deadline, [&] { return TryRecordLock(fd, kind); })) {
    flock(fd, LOCK_UN);
    return EWOULDBLOCK;
  }
  return 0;
}

void UnlockFile(int fd) { flock(fd, LOCK_UN); }

}  // namespace tagesblick
