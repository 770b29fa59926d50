#include "driver/block_reading.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace tagesblick {
namespace {

// One read into `buffer`: the bytes read, 0 at the end of the file.
std::size_t ReadOnce(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw BlockReadError{errno};
  }
}

// A whole block from `offset`, short only at the end of the file.
std::size_t ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw BlockReadError{errno};
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Where a file that can be read at any place begins for us: its offset now;
// -1 for a pipe, a terminal or the like. Those are read in turn: a reader
// that waits in a read there could not be stopped.
off_t PlaceOfFile(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return lseek(fd, 0, SEEK_CUR);
}

// Waits until `ready` holds for the value of `counter`, and gives that value.
template <typename Ready>
std::uint64_t WaitFor(const std::atomic<std::uint64_t>& counter, Ready ready) {
  std::uint64_t seen = counter.load(std::memory_order_acquire);
  while (!ready(seen)) {
    counter.wait(seen, std::memory_order_acquire);
    seen = counter.load(std::memory_order_acquire);
  }
  return seen;
}

// The blocks between the reading threads and the caller: a ring of buffers,
// each filled by a reader and then handed on by the caller. Two readers take
// every other block: one core alone copies out of the page cache more slowly
// than two.
class BlockRing {
 public:
  static constexpr std::size_t kSlots = 4;
  static constexpr std::size_t kReaders = 2;

  BlockRing(int fd, std::size_t blockSize, off_t start) : fd_(fd), blockSize_(blockSize), start_(start) {
    // Left unwritten, so that a small file touches no more than it fills.
    for (Slot& slot : slots_) slot.bytes = std::make_unique_for_overwrite<char[]>(blockSize);
  }

  // A reader's side: fills every kReaders-th block from `first` on, until
  // the file ends, a read fails or the caller stops.
  void Fill(std::size_t first) {
    for (std::uint64_t block = first;; block += kReaders) {
      const std::uint64_t taken = WaitFor(taken_, [block](std::uint64_t seen) {
        return (seen & 1) != 0 || block - (seen >> 1) < kSlots;
      });
      if ((taken & 1) != 0) return;
      Slot& slot = slots_[block % kSlots];
      slot.error = 0;
      slot.size = 0;
      try {
        slot.size = ReadAt(fd_, slot.bytes.get(), blockSize_, start_ + static_cast<off_t>(block * blockSize_));
      } catch (const BlockReadError& failure) {
        slot.error = failure.error;
      }
      const bool last = slot.error != 0 || slot.size < blockSize_;
      slot.filled.store(block + 1, std::memory_order_release);
      slot.filled.notify_one();
      if (last) return;
    }
  }

  // The caller's side: hands on each block in order, then throws the
  // failure of a read, if any. Gives the bytes handed on.
  std::uint64_t Drain(const BlockSink& take) {
    std::uint64_t handed = 0;
    for (std::uint64_t block = 0;; ++block) {
      const Slot& slot = slots_[block % kSlots];
      WaitFor(slot.filled, [block](std::uint64_t seen) { return seen == block + 1; });
      if (slot.error != 0) throw BlockReadError{slot.error};
      if (slot.size > 0) take(std::string_view(slot.bytes.get(), slot.size));
      handed += slot.size;
      if (slot.size < blockSize_) return handed;
      taken_.store(2 * (block + 1), std::memory_order_release);
      taken_.notify_all();
    }
  }

  // Tells the readers to end after the reads they are in.
  void Stop() {
    taken_.fetch_or(1, std::memory_order_release);
    taken_.notify_all();
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    int error = 0;                         // errno of a failed read
    std::atomic<std::uint64_t> filled{0};  // the block it holds, plus one
  };

  int fd_;
  std::size_t blockSize_;
  off_t start_;
  std::array<Slot, kSlots> slots_;
  std::atomic<std::uint64_t> taken_{0};  // blocks handed on, times two, plus one once stopped
};

// Stops and joins the readers however the caller's side ends.
class ReaderThreads {
 public:
  // Throws std::system_error, with no thread left running, when one cannot
  // be started.
  explicit ReaderThreads(BlockRing& ring) : ring_(ring) {
    try {
      for (std::size_t first = 0; first < BlockRing::kReaders; ++first) {
        threads_.emplace_back([&ring, first] { ring.Fill(first); });
      }
    } catch (...) {
      JoinAll();
      throw;
    }
  }
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;
  ~ReaderThreads() { JoinAll(); }

 private:
  void JoinAll() {
    ring_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }

  BlockRing& ring_;
  std::vector<std::thread> threads_;
};

}  // namespace

void ReadBlocksInTurn(int fd, std::size_t blockSize, const BlockSink& take) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
  for (;;) {
    const std::size_t size = ReadOnce(fd, buffer.get(), blockSize);
    if (size == 0) return;
    take(std::string_view(buffer.get(), size));
  }
}

void ReadBlocksAhead(int fd, std::size_t blockSize, const BlockSink& take) {
  const off_t start = PlaceOfFile(fd);
  if (start < 0) return ReadBlocksInTurn(fd, blockSize, take);
  BlockRing ring(fd, blockSize, start);
  std::unique_ptr<ReaderThreads> readers;
  try {
    readers = std::make_unique<ReaderThreads>(ring);
  } catch (const std::system_error&) {
    // Nothing has moved the file's offset: reads at places leave it alone.
    return ReadBlocksInTurn(fd, blockSize, take);
  }
  const std::uint64_t handed = ring.Drain(take);
  // Past what was read, as a read in turn would leave it.
  lseek(fd, start + static_cast<off_t>(handed), SEEK_SET);
}

}  // namespace tagesblick
