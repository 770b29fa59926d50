// One open file descriptor, owned: closed when its owner goes, handed on by
// moving only, so that no path through the code leaks or closes it twice.
#pragma once

#include <string_view>

namespace tagesblick {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) noexcept : owned(fd) {}
  ~Descriptor() { Reset(); }

  Descriptor(Descriptor&& other) noexcept : owned(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const noexcept { return owned; }
  bool Valid() const noexcept { return owned >= 0; }
  explicit operator bool() const noexcept { return Valid(); }

  // The descriptor for the caller to own; this one then owns none.
  int Release() noexcept {
    const int fd = owned;
    owned = -1;
    return fd;
  }

  // Closes the descriptor held, if any, and takes `fd`. A failed close
  // is not reported: the descriptor is gone either way on Linux, and a
  // file whose bytes matter is synced before it is closed.
  void Reset(int fd = -1) noexcept;

  // Closes it now and throws SystemError when the system reports a
  // failure (the last chance to hear of a failed write on some file
  // systems). `name` is the file, for the message.
  void Close(std::string_view name = {});

 private:
  int owned = -1;
};

}  // namespace tagesblick
