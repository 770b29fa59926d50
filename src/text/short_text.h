// A text of a few bytes in a fixed array, which can be put together at
// compile time and copied whole: the weekday labels are kept so.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace tagesblick {

template <std::size_t kCapacity>
struct ShortText {
  std::array<char, kCapacity> bytes{};
  std::size_t size = 0;

  static constexpr std::size_t Capacity() { return kCapacity; }

  constexpr void Add(char byte) {
    if (size == kCapacity) throw std::length_error("ShortText");
    bytes[size++] = byte;
  }

  constexpr void Add(std::string_view part) {
    for (const char byte : part) Add(byte);
  }

  constexpr std::string_view View() const { return {bytes.data(), size}; }
};

static_assert(
    [] {
      ShortText<4> text;
      text.Add('<');
      text.Add("ab");
      return text.View() == "<ab" && text.bytes[3] == '\0';
    }(),
    "only the bytes added count");

}  // namespace tagesblick
