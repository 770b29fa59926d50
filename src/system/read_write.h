// The one read loop and the one write loop of the program: a call the
// system interrupts is made again, a short read or write goes on where it
// stopped, and a refusal is thrown as a SystemError.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tagesblick {

// One read of up to `count` bytes: what there is, at least one byte, or 0
// at the end. `name` is the file for the message (empty for a stream).
std::size_t ReadSome(int fd, char* into, std::size_t count, std::string_view name = {});

// One read of up to `count` bytes from `offset`, the file's position left
// alone (pread): what there is, or 0 at the end.
std::size_t ReadSomeAt(int fd, char* into, std::size_t count, off_t offset, std::string_view name = {});

// Reads until `count` bytes stand in `into` or the file ends; returns how
// many came (fewer only at the end).
std::size_t ReadFull(int fd, char* into, std::size_t count, std::string_view name = {});

// Every byte that `fd` still gives. `sizeHint` (the file's size, where it
// is known) sets the first room, so that a file is read without growing.
std::string ReadToEnd(int fd, std::size_t sizeHint = 0, std::string_view name = {});

// Writes every byte of `bytes`, however many calls that takes.
void WriteAll(int fd, std::string_view bytes, std::string_view name = {});

// WriteAll that throws nothing and returns the errno of a refused write, 0
// when every byte went: for a signal handler, and for messages to standard
// error, whose failure has nowhere to be told.
int WriteAllOrError(int fd, std::string_view bytes) noexcept;

}  // namespace tagesblick
