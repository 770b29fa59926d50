// A file's bytes handed on in blocks, in order, so that no file is held
// whole; for pipes and terminals, which can be read only as they come.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tagesblick {

using BlockSink = std::function<void(std::string_view)>;

// One read after another, each block handed to `take` before the next read.
// A refused read throws its SystemError after the blocks before it.
void ReadBlocksInTurn(int fd, std::size_t blockSize, const BlockSink& take);

}  // namespace tagesblick
