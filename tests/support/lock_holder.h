// Another program holding a lock on a file: a child process that takes the
// lock, says so, and gives it up after a while or when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace tagesblick::testing {

enum class HeldLock {
  kFlockShared,     // as a listing of this program takes it
  kFlockExclusive,  // as a writer of this program takes it
  kLockf,           // a POSIX record lock for writing, as lockf(3) takes it
  kFcntlRead,       // a POSIX record lock for reading (fcntl F_SETLK, F_RDLCK)
};

class LockHolder {
 public:
  // Returns once the child holds the lock; it lets go after `holdFor`.
  LockHolder(const std::string& path, HeldLock lock, std::chrono::milliseconds holdFor = std::chrono::hours{1});
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding; }

 private:
  pid_t child = -1;
  bool holding = false;
};

}  // namespace tagesblick::testing
