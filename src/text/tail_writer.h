// Writing a short piece straight onto the end of a string: room is made once,
// the bytes are stored in place, and the string keeps only what was written.
// Unlike appending part by part this costs no library call for each part, and
// unlike putting the piece together elsewhere first it copies no bytes that
// were only just written, which the processor would have to wait for.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/short_text.h"

namespace tagesblick {

class TailWriter {
 public:
  TailWriter(std::string& target, std::size_t roomNeeded) : text(target) {
    const std::size_t start = text.size();
    text.resize(start + roomNeeded);
    next = text.data() + start;
    limit = next + roomNeeded;
  }
  TailWriter(const TailWriter&) = delete;
  TailWriter& operator=(const TailWriter&) = delete;
  ~TailWriter() { text.resize(static_cast<std::size_t>(next - text.data())); }

  // Room for `count` bytes, to be stored through the pointer it gives; the
  // first `used` of them are kept. Storing through a pointer held in a local
  // variable lets the compiler keep it in a register.
  char* Place(std::size_t count, std::size_t used) {
    if (used > count || count > static_cast<std::size_t>(limit - next)) throw std::length_error("TailWriter");
    char* const at = next;
    next += used;
    return at;
  }

  void Put(char byte) { *Place(1, 1) = byte; }

  void Put(std::string_view part) { std::memcpy(Place(part.size(), part.size()), part.data(), part.size()); }

  // A short text, its array copied whole: a copy of a fixed length, which the
  // compiler does in a few moves. Only its used bytes count.
  template <std::size_t kPiece>
  void PutWhole(const ShortText<kPiece>& piece) {
    std::memcpy(Place(kPiece, piece.size), piece.bytes.data(), kPiece);
  }

 private:
  std::string& text;
  char* next;         // where the next byte goes
  const char* limit;  // the end of the room
};

}  // namespace tagesblick
