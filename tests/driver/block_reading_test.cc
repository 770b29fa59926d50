// Reading ahead on threads of its own gives the bytes that reading in turn
// gives, in order, from files read at places and from pipes; a failed read
// and a failing taker end both alike.
#include "driver/block_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

constexpr std::size_t kBlock = 4096;

using Reader = void (*)(int, std::size_t, const BlockSink&);

struct NamedReader {
  const char* name;
  Reader read;
};

constexpr NamedReader kReaders[] = {{"in turn", ReadBlocksInTurn}, {"ahead", ReadBlocksAhead}};

// Bytes that differ from block to block, so that blocks out of order show.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / kBlock * 7) & 0xFF);
  return bytes;
}

std::string ReadAll(Reader read, int fd) {
  std::string bytes;
  read(fd, kBlock, [&bytes](std::string_view block) { bytes.append(block); });
  return bytes;
}

TEST(BlockReading, FileGivesItsBytesInOrder) {
  const TempFolder folder;
  // Empty, within a block, at its edges, and past the ring many times over.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 9 * kBlock + 7,
                                 40 * kBlock}) {
    const std::string bytes = Pattern(size);
    const std::string path = folder.Write("file", bytes);
    for (const NamedReader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + ", " + std::to_string(size) + " bytes");
      const int fd = open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(ReadAll(reader.read, fd), bytes);
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(size));
      close(fd);
    }
  }
}

TEST(BlockReading, FileFromWhereItsOffsetStands) {
  const TempFolder folder;
  const std::string bytes = Pattern(12 * kBlock + 5);
  const std::string path = folder.Write("file", bytes);
  for (const NamedReader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 1000, SEEK_SET), 1000);
    EXPECT_EQ(ReadAll(reader.read, fd), bytes.substr(1000));
    close(fd);
  }
}

TEST(BlockReading, PipeGivesItsBytesInOrder) {
  const std::string bytes = Pattern(50 * kBlock + 3);
  for (const NamedReader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Pieces of uneven sizes, so that reads come back short.
    std::thread writer([&bytes, in = ends[1]] {
      std::size_t at = 0;
      for (std::size_t piece = 1; at < bytes.size(); piece = piece * 7 % 9001 + 1) {
        const std::size_t size = std::min(piece, bytes.size() - at);
        if (write(in, bytes.data() + at, size) != static_cast<ssize_t>(size)) break;
        at += size;
      }
      close(in);
    });
    EXPECT_EQ(ReadAll(reader.read, ends[0]), bytes);
    writer.join();
    close(ends[0]);
  }
}

// Two pages of this process's memory and an unmapped one after them, read
// through /proc/self/mem: the third page's read really fails, with EIO.
struct PagesThenHole {
  PagesThenHole() {
    const long page = sysconf(_SC_PAGESIZE);
    pageSize = static_cast<std::size_t>(page);
    void* map = mmap(nullptr, 3 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    start = static_cast<char*>(map);
    for (std::size_t i = 0; i < 2 * pageSize; ++i) start[i] = static_cast<char>(i % 251);
    munmap(start + 2 * pageSize, pageSize);
  }
  ~PagesThenHole() {
    if (start != nullptr) munmap(start, 2 * pageSize);
  }
  PagesThenHole(const PagesThenHole&) = delete;
  PagesThenHole& operator=(const PagesThenHole&) = delete;

  std::size_t pageSize = 0;
  char* start = nullptr;
};

TEST(BlockReading, FailedReadThrownAfterTheBlocksBeforeIt) {
  const PagesThenHole memory;
  ASSERT_NE(memory.start, nullptr);
  ASSERT_EQ(memory.pageSize, kBlock);
  const std::string readable(memory.start, 2 * memory.pageSize);
  const TempFolder folder;
  struct Case {
    const char* name;
    std::string path;
    off_t from;
    std::string before;  // what is handed on before the failure
    int error;
  };
  const Case cases[] = {
      {"memory with a hole", "/proc/self/mem", static_cast<off_t>(reinterpret_cast<std::uintptr_t>(memory.start)),
       readable, EIO},
      {"a folder", folder.path, 0, "", EISDIR},
  };
  for (const Case& c : cases) {
    for (const NamedReader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + ", " + c.name);
      const int fd = open(c.path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(lseek(fd, c.from, SEEK_SET), c.from);
      std::string handed;
      int error = 0;
      try {
        reader.read(fd, kBlock, [&handed](std::string_view block) { handed.append(block); });
      } catch (const BlockReadError& failure) {
        error = failure.error;
      }
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(handed, c.before);
      close(fd);
    }
  }
}

TEST(BlockReading, WhatTheTakerThrowsEndsTheReading) {
  const TempFolder folder;
  const std::string path = folder.Write("file", Pattern(100 * kBlock));
  for (const NamedReader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::size_t taken = 0;
    const auto take = [&taken](std::string_view) {
      if (++taken == 3) throw std::runtime_error("genug");
    };
    EXPECT_THROW(reader.read(fd, kBlock, take), std::runtime_error);
    EXPECT_EQ(taken, 3U);
    close(fd);
  }
}

}  // namespace
}  // namespace tagesblick
