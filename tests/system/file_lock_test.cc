/*
 * Tries LockFile against locks of the flock and the fcntl family that a LockHolder has on the same
 * file. Linux keeps the two families apart on a local file, so a lock call of one kind alone would
 * miss holders of the other. Conflicting locks must be waited for up to the limit, and shared ones
 * must go together.
 */
#include "system/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "support/lock_holder.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::HeldLock;
using testing::LockHolder;
using testing::TempFolder;
using Clock = std::chrono::steady_clock;

TEST(LockFile, WaitsForALockGivenUpAndGivesUpOnOneKept) {
  const struct {
    const char* name;
    HeldLock held;
    LockKind wanted;
  } cases[] = {
      {"a writer's flock, a reader", HeldLock::kFlockExclusive, LockKind::kShared},
      {"a lockf program, a reader", HeldLock::kLockf, LockKind::kShared},
      {"a listing, a writer", HeldLock::kFlockShared, LockKind::kExclusive},
      {"an fcntl reader, a writer", HeldLock::kFcntlRead, LockKind::kExclusive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", "01.01. A\n");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
      const LockHolder kept(path, c.held);
      ASSERT_TRUE(kept.Holding());
      const Clock::time_point start = Clock::now();
      EXPECT_EQ(LockFile(fd, c.wanted, std::chrono::milliseconds{60}, true), EWOULDBLOCK);
      // A refusal handed back without waiting would also be EWOULDBLOCK, so the time tells the two
      // apart.
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds{60});
    }
    {
      // Given up after 100 ms, well within the 5 seconds allowed, so the descriptor refused above
      // now gets its lock.
      const LockHolder brief(path, c.held, std::chrono::milliseconds{100});
      ASSERT_TRUE(brief.Holding());
      EXPECT_EQ(LockFile(fd, c.wanted, std::chrono::seconds{5}, true), 0);
    }
    close(fd);
  }
}

TEST(LockFile, ReadersShare) {
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", "01.01. A\n");
  const LockHolder listing(path, HeldLock::kFlockShared);
  const LockHolder fcntlReader(path, HeldLock::kFcntlRead);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // With no time to wait, 0 means that the lock went in beside both holders.
  EXPECT_EQ(LockFile(fd, LockKind::kShared, std::chrono::milliseconds{0}, true), 0);
  close(fd);
}

}  // namespace
}  // namespace tagesblick
