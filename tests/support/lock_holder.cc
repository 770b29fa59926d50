/*
 * Forks a child that opens the file, takes the lock and writes one byte into a pipe, on which the
 * constructor waits. A child that fails writes nothing, and Holding() stays false. The destructor
 * kills and reaps the child, whose end releases the lock.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tagesblick::testing {
namespace {

bool TakeLock(int fd, HeldLock lock) {
  struct flock record {};
  record.l_whence = SEEK_SET;
  switch (lock) {
    case HeldLock::kFlockShared: return flock(fd, LOCK_SH) == 0;
    case HeldLock::kFlockExclusive: return flock(fd, LOCK_EX) == 0;
    case HeldLock::kLockf: return lockf(fd, F_LOCK, 0) == 0;
    case HeldLock::kFcntlRead: record.l_type = F_RDLCK; return fcntl(fd, F_SETLKW, &record) == 0;
  }
  return false;
}

}  // namespace

LockHolder::LockHolder(const std::string& path, HeldLock lock, std::chrono::milliseconds holdFor) {
  int ready[2];
  if (pipe(ready) != 0) return;
  child = fork();
  if (child == 0) {
    close(ready[0]);
    // lockf wants a descriptor open for writing; the other locks manage with reading.
    const int flags = lock == HeldLock::kLockf ? O_RDWR : O_RDONLY;
    const int fd = open(path.c_str(), flags);
    if (fd < 0 || !TakeLock(fd, lock)) _exit(1);
    (void)!write(ready[1], "1", 1);
    struct timespec pause {
      static_cast<time_t>(holdFor.count() / 1000), static_cast<long>(holdFor.count() % 1000) * 1'000'000
    };
    nanosleep(&pause, nullptr);
    _exit(0);
  }
  // With this copy open, the read below would never meet end of file after a failed child.
  close(ready[1]);
  char byte = 0;
  holding = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
}

LockHolder::~LockHolder() {
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace tagesblick::testing
