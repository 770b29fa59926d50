// A file's bytes handed on in blocks, in order, so that no file is held
// whole; for pipes and terminals, which can be read only as they come.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tagesblick {

// A read that failed, after the blocks before it were handed on.
struct BlockReadError {
  int error = 0;  // errno
};

using BlockSink = std::function<void(std::string_view)>;

// One read after another, each block handed to `take` before the next read.
void ReadBlocksInTurn(int fd, std::size_t blockSize, const BlockSink& take);

}  // namespace tagesblick
