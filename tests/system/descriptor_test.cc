// A descriptor closes what it owns once, when it goes or is reset, and
// never what it has handed on.
#include "system/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "system/system_error.h"

namespace tagesblick {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(Descriptor, ClosesWhenItGoes) {
  int fd = -1;
  {
    const Descriptor owned(OpenNull());
    fd = owned.Get();
    ASSERT_TRUE(owned.Valid());
    ASSERT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(Descriptor, MovedOnceClosedOnce) {
  Descriptor first(OpenNull());
  const int fd = first.Get();
  Descriptor second(std::move(first));
  EXPECT_FALSE(first.Valid());  // NOLINT(bugprone-use-after-move): the move empties it
  EXPECT_EQ(second.Get(), fd);
  Descriptor third;
  third = std::move(second);
  EXPECT_EQ(third.Get(), fd);
  EXPECT_TRUE(IsOpen(fd));
  third.Reset();
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_FALSE(third);
}

TEST(Descriptor, ReleasedIsLeftOpen) {
  int fd = -1;
  {
    Descriptor owned(OpenNull());
    fd = owned.Release();
    EXPECT_FALSE(owned.Valid());
  }
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

TEST(Descriptor, ResetClosesTheOldOne) {
  Descriptor owned(OpenNull());
  const int old = owned.Get();
  const int fresh = OpenNull();
  owned.Reset(fresh);
  EXPECT_FALSE(IsOpen(old));
  EXPECT_TRUE(IsOpen(fresh));
}

TEST(Descriptor, FailedCloseIsThrown) {
  Descriptor owned(OpenNull());
  close(owned.Get());  // behind its back: the close it makes now must fail
  try {
    owned.Close("geb.kal");
    FAIL() << "no failure thrown";
  } catch (const SystemError& failure) {
    EXPECT_EQ(failure.error, EBADF);
    EXPECT_EQ(failure.step, SystemStep::kClose);
    EXPECT_EQ(failure.path, "geb.kal");
  }
  EXPECT_FALSE(owned.Valid());
}

}  // namespace
}  // namespace tagesblick
