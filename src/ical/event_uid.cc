#include "ical/event_uid.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tagesblick {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio
constexpr std::uint64_t kSecondMultiplier = 0xBF58476D1CE4E5B9;

constexpr std::uint64_t Mix(std::uint64_t value) {
  value ^= value >> 31;
  value *= kSecondMultiplier;
  value ^= value >> 29;
  return value;
}

// Sixteen hexadecimal digits of `value` at `at`.
void PutHex(char* at, std::uint64_t value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (std::size_t i = 16; i-- > 0; value >>= 4) at[i] = kHexDigits[value & 0xF];
}

}  // namespace

std::uint64_t TextHash(std::string_view bytes, std::uint64_t seed) {
  // One multiplication a word; the bits are mixed in full at the end.
  const auto step = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 32);
  };
  std::uint64_t hash = step(seed, bytes.size());
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    hash = step(hash, word);
  }
  // The last bytes, lowest first, so that the hash is the same on a machine
  // of either byte order.
  std::uint64_t tail = 0;
  for (std::size_t i = bytes.size(); i-- > at;) tail = (tail << 8) | static_cast<unsigned char>(bytes[i]);
  return Mix(step(hash, tail));
}

std::uint64_t EntryKey(Int16 day, Int16 month, std::string_view summary) {
  const auto field = [](Int16 value) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(value)); };
  return TextHash(summary, (field(day) << 16) | field(month));
}

std::uint32_t EventUids::CountOf(std::uint64_t key) {
  if (key == 0) key = 1;  // 0 marks a free slot
  if (2 * (used + 1) > slots.size()) Grow();
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    Slot& slot = slots[at];
    if (slot.key == key) return ++slot.count;
    if (slot.key == 0) {
      slot = {key, 1};
      ++used;
      return 1;
    }
  }
}

void EventUids::Grow() {
  std::vector<Slot> old(slots.size() * 2);
  old.swap(slots);
  const std::size_t mask = slots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t at = slot.key & mask;
    while (slots[at].key != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
}

void EventUids::Append(std::string& uid, Int16 day, std::uint64_t key) {
  std::array<char, kMostBytes> text{};
  uid.append(text.data(), static_cast<std::size_t>(Put(text.data(), day, key) - text.data()));
}

char* EventUids::Put(char* at, Int16 day, std::uint64_t key) {
  if (day != currentDay) {
    currentDay = day;
    if (used > 0) {
      std::fill(slots.begin(), slots.end(), Slot{});
      used = 0;
    }
  }
  std::uint32_t count = CountOf(key);
  const auto dayNumber = static_cast<unsigned>(day);
  at[0] = static_cast<char>('0' + dayNumber / 100 % 10);
  at[1] = static_cast<char>('0' + dayNumber / 10 % 10);
  at[2] = static_cast<char>('0' + dayNumber % 10);
  at[3] = '-';
  PutHex(at + 4, key);
  at += 20;
  if (count > 1) {
    *at++ = '-';
    std::array<char, 10> digits{};
    std::size_t length = 0;
    for (; count > 0; count /= 10) digits[length++] = static_cast<char>('0' + count % 10);
    while (length > 0) *at++ = digits[--length];
  }
  constexpr std::string_view kDomain = "@tagesblick";
  std::memcpy(at, kDomain.data(), kDomain.size());
  return at + kDomain.size();
}

}  // namespace tagesblick
