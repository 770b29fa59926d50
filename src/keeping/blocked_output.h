// Output gathered into blocks, so that a list written in many short pieces
// costs one system call a block, not one a piece.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tagesblick {

inline constexpr std::size_t kOutputBlock = std::size_t{64} * 1024;

struct BlockedOutput {
  // A refused write throws its SystemError.
  explicit BlockedOutput(int out);
  // `refused` is called with errno when the system refuses a write; it
  // throws whatever failure fits the caller (else the SystemError goes on).
  BlockedOutput(int out, std::function<void(int)> refused);

  void Put(std::string_view piece);
  // Writes what is gathered; call it before the descriptor is synced or closed.
  void Flush();

 private:
  void WriteAll(std::string_view bytes) const;

  int fd;
  std::function<void(int)> refusedWrite;
  std::vector<char> block;
  std::size_t filled = 0;
};

}  // namespace tagesblick
