// Locks on a whole open file that wait a while: flock, which this program's
// runs take, and the open-file-description lock of the same kind, which
// programs that lock with lockf or fcntl see.
#pragma once

#include <chrono>

namespace tagesblick {

enum class LockKind { kShared, kExclusive };

// The writer waits this long for its exclusive lock, a reader for its
// shared one, before it gives up.
inline constexpr std::chrono::milliseconds kWriterLockWait{10'000};
inline constexpr std::chrono::milliseconds kReaderLockWait{3'000};

// Takes the lock of `kind` on `fd`, waiting up to `wait` while another
// holds a lock in its way; with `recordLock` also the open-file-description
// lock, which for an exclusive lock needs `fd` open for writing. Returns 0
// when had, EWOULDBLOCK when not had in time. A file system that has no
// such lock counts as locked: it cannot keep anyone out.
int LockFile(int fd, LockKind kind, std::chrono::milliseconds wait, bool recordLock);

// Gives up the flock of `fd` before the descriptor is closed.
void UnlockFile(int fd);

}  // namespace tagesblick
