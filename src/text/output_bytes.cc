#include "text/output_bytes.h"

#include <algorithm>
#include <new>

namespace tagesblick {

void OutputBytes::Grow(std::size_t count) {
  constexpr std::size_t kFirstRoom = 256;
  if (count > static_cast<std::size_t>(-1) / 2 - used) throw std::bad_alloc();
  const std::size_t needed = used + count;
  const std::size_t grown = std::max({needed, 2 * room, kFirstRoom});
  // Left unfilled: every byte is stored before it is counted.
  std::unique_ptr<char[]> larger(new char[grown]);
  if (used > 0) std::memcpy(larger.get(), bytes.get(), used);
  bytes = std::move(larger);
  room = grown;
}

}  // namespace tagesblick
