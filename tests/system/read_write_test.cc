// The read and write loops go on after a signal and after a short read or
// write, and throw a refusal with its errno, its step and the file's name.
#include "system/read_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/process.h"
#include "system/descriptor.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

std::atomic<int> gSignals{0};
void CountSignal(int) { gSignals.fetch_add(1); }

// SIGUSR1 with a handler that does not restart system calls, so that a
// blocked read or write returns EINTR, or a short count once it has moved
// bytes. Put back afterwards.
struct InterruptingSignal {
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  struct sigaction previous {};
};

struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      in.Reset(ends[0]);
      out.Reset(ends[1]);
    }
  }
  Descriptor in;
  Descriptor out;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// A pipe fed in pieces of a few bytes while the reading thread is hit by
// signals: every byte arrives, in order, however the reads were cut.
TEST(ReadFull, ReadsOnAfterSignalsAndShortReads) {
  const InterruptingSignal interrupting;
  Pipe pipe;
  const std::string sent = Pattern(100'000);
  std::string got(sent.size() + 10, '\0');
  std::size_t count = 0;
  std::atomic<bool> done{false};
  const pthread_t self = pthread_self();
  std::thread feeder([&] {
    std::string_view rest = sent;
    while (!rest.empty()) {
      const std::size_t piece = std::min<std::size_t>(rest.size(), 997);
      WriteAll(pipe.out.Get(), rest.substr(0, piece));
      rest.remove_prefix(piece);
      pthread_kill(self, SIGUSR1);
    }
    pipe.out.Reset();
  });
  std::thread nagger([&] {
    while (!done.load()) {
      pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  gSignals = 0;
  count = ReadFull(pipe.in.Get(), got.data(), got.size());
  done = true;
  feeder.join();
  nagger.join();
  EXPECT_GT(gSignals.load(), 0);
  EXPECT_EQ(count, sent.size());
  got.resize(count);
  EXPECT_EQ(got, sent);
}

// A slow reader and a writer hit by signals: the pipe takes a part of each
// write, and the loop writes the rest.
TEST(WriteAll, WritesOnAfterSignalsAndShortWrites) {
  const InterruptingSignal interrupting;
  Pipe pipe;
  const std::string sent = Pattern(1'000'000);
  std::string got;
  std::thread reader([&] {
    char piece[4096];
    for (;;) {
      const std::size_t count = ReadSome(pipe.in.Get(), piece, sizeof piece);
      if (count == 0) return;
      got.append(piece, count);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  std::atomic<bool> done{false};
  const pthread_t self = pthread_self();
  std::thread nagger([&] {
    while (!done.load()) {
      pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  gSignals = 0;
  WriteAll(pipe.out.Get(), sent);
  done = true;
  nagger.join();
  pipe.out.Reset();
  reader.join();
  EXPECT_GT(gSignals.load(), 0);
  EXPECT_EQ(got, sent);
}

TEST(ReadToEnd, AFileOfAnySizeHint) {
  const testing::TempFolder folder;
  const std::string bytes = Pattern(200'000);
  const std::string path = folder.Write("geb.kal", bytes);
  for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, bytes.size(), bytes.size() * 3}) {
    SCOPED_TRACE(hint);
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(ReadToEnd(file.Get(), hint), bytes);
  }
}

TEST(ReadSomeAt, ReadsFromThePlaceLeavingThePosition) {
  const testing::TempFolder folder;
  const std::string path = folder.Write("k.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char piece[16];
  EXPECT_EQ(std::string(piece, ReadSomeAt(file.Get(), piece, sizeof piece, 13)), "END:VCARD\r\n");
  EXPECT_EQ(std::string(piece, ReadSome(file.Get(), piece, 5)), "BEGIN");
  EXPECT_EQ(ReadSomeAt(file.Get(), piece, sizeof piece, 1000), 0U);
}

// Real refusals: a full device, a descriptor open the other way, a pipe
// that cannot be read at a place.
TEST(SystemError, RefusalsCarryErrnoStepAndName) {
  const Descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.Valid());
  Pipe pipe;
  char byte = 0;
  struct Case {
    const char* name;
    std::function<void()> call;
    int error;
    SystemStep step;
  };
  const Case cases[] = {
      {"/dev/full", [&] { WriteAll(full.Get(), "x", "/dev/full"); }, ENOSPC, SystemStep::kWrite},
      {"geb.kal", [&] { ReadSome(full.Get(), &byte, 1, "geb.kal"); }, EBADF, SystemStep::kRead},
      {"", [&] { ReadSomeAt(pipe.in.Get(), &byte, 1, 0); }, ESPIPE, SystemStep::kRead},
      {"k.vcf", [&] { ReadToEnd(pipe.out.Get(), 0, "k.vcf"); }, EBADF, SystemStep::kRead},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      row.call();
      ADD_FAILURE() << "no failure thrown";
    } catch (const SystemError& failure) {
      EXPECT_EQ(failure.error, row.error);
      EXPECT_EQ(failure.step, row.step);
      EXPECT_EQ(failure.path, row.name);
    }
  }
}

}  // namespace
}  // namespace tagesblick
