// A file's bytes handed on in blocks, in order, so that no file is held
// whole. Read ahead, the copy out of the kernel runs on threads of their own
// while the caller works on the blocks before; for a large address book that
// copy costs about as long as the reading of its cards.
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

// The same bytes in the same order (the blocks may be cut elsewhere). From
// a regular file the next few blocks are read while `take` works; what
// `take` throws ends that reading and is thrown on. A pipe or terminal, or a
// file where no thread can be started, is read in turn.
void ReadBlocksAhead(int fd, std::size_t blockSize, const BlockSink& take);

}  // namespace tagesblick
