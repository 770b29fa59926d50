// The bytes a console has collected and not yet written. Unlike a
// std::string it makes room without filling it first, so that a line can be
// stored straight into it at the cost of a comparison.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tagesblick {

class OutputBytes {
 public:
  std::size_t Size() const { return used; }
  bool Empty() const { return used == 0; }
  const char* Data() const { return bytes.get(); }
  char* Data() { return bytes.get(); }
  std::string_view View() const { return {bytes.get(), used}; }

  void Clear() { used = 0; }

  void Append(std::string_view part) {
    if (!part.empty()) std::memcpy(Extend(part.size()), part.data(), part.size());
  }
  void Append(char byte) { *Extend(1) = byte; }

  OutputBytes& operator+=(std::string_view part) {
    Append(part);
    return *this;
  }
  OutputBytes& operator+=(char byte) {
    Append(byte);
    return *this;
  }

  // Room for `count` more bytes at the end, counted from now on; they are to
  // be stored through the pointer it gives.
  char* Extend(std::size_t count) {
    if (count > room - used) Grow(count);
    char* const at = bytes.get() + used;
    used += count;
    return at;
  }

  // Keeps the first `count` bytes, no more than there are.
  void KeepFirst(std::size_t count) { used = count; }

  // Drops the first `count` bytes, no more than there are.
  void DropFirst(std::size_t count) {
    if (count == 0) return;
    std::memmove(bytes.get(), bytes.get() + count, used - count);
    used -= count;
  }

 private:
  void Grow(std::size_t count);

  std::unique_ptr<char[]> bytes;
  std::size_t used = 0;
  std::size_t room = 0;
};

}  // namespace tagesblick
