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
  TailWriter(std::string& text, std::size_t room) : text_(text), start_(text.size()), room_(room) {
    text_.resize(start_ + room_);
  }
  TailWriter(const TailWriter&) = delete;
  TailWriter& operator=(const TailWriter&) = delete;
  ~TailWriter() { text_.resize(start_ + written_); }

  // Room for `count` bytes, to be stored through the pointer it gives; the
  // first `used` of them are kept. Storing through a pointer held in a local
  // variable lets the compiler keep it in a register.
  char* Place(std::size_t count, std::size_t used) {
    if (used > count || written_ + count > room_) throw std::length_error("TailWriter");
    char* const at = text_.data() + start_ + written_;
    written_ += used;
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
  std::string& text_;
  std::size_t start_;
  std::size_t room_;
  std::size_t written_ = 0;
};

}  // namespace tagesblick
