// Reading a list whole, from a file or from standard input, into one text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tagesblick {

// Every byte that `fd` still gives. `sizeHint` (the file's size, where it is
// known) sets the first room, so that a file is read without growing.
// `refused` is called with errno when the system refuses a read; it throws
// whatever failure fits the caller (else the SystemError goes on).
std::string WholeInput(int fd, std::size_t sizeHint, const std::function<void(int)>& refused);

}  // namespace tagesblick
