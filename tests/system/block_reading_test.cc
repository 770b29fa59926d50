// Reading in turn hands on the blocks before a read that fails, then the
// failure with its errno.
#include "system/block_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "support/process.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

// Two pages of this process's memory and an unmapped one after them, read
// through /proc/self/mem: the third page's read really fails, with EIO.
struct PagesThenHole {
  PagesThenHole() {
    pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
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

TEST(ReadBlocksInTurn, FailedReadThrownAfterTheBlocksBeforeIt) {
  const PagesThenHole memory;
  ASSERT_NE(memory.start, nullptr);
  const testing::TempFolder folder;
  struct Case {
    const char* name;
    std::string path;
    off_t from;
    std::string before;  // what is handed on before the failure
    int error;
  };
  const Case cases[] = {
      {"memory with a hole", "/proc/self/mem", static_cast<off_t>(reinterpret_cast<std::uintptr_t>(memory.start)),
       std::string(memory.start, 2 * memory.pageSize), EIO},
      {"a folder", folder.path, 0, "", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = open(c.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, c.from, SEEK_SET), c.from);
    std::string handed;
    int error = 0;
    try {
      ReadBlocksInTurn(fd, memory.pageSize, [&handed](std::string_view block) { handed.append(block); });
    } catch (const SystemError& failure) {
      error = failure.error;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(handed, c.before);
    close(fd);
  }
}

}  // namespace
}  // namespace tagesblick
