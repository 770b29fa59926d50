#include "ical/event_uid.h"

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

void AppendHex(std::string& out, std::uint64_t value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::array<char, 16> digits{};
  for (std::size_t i = digits.size(); i-- > 0; value >>= 4) digits[i] = kHexDigits[value & 0xF];
  out.append(digits.data(), digits.size());
}

}  // namespace

std::uint64_t TextHash(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t hash = Mix(seed ^ (bytes.size() * kMultiplier));
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    hash = Mix((hash ^ word) * kMultiplier);
  }
  // The last bytes, lowest first, so that the hash is the same on a machine
  // of either byte order.
  std::uint64_t tail = 0;
  for (std::size_t i = bytes.size(); i-- > at;) tail = (tail << 8) | static_cast<unsigned char>(bytes[i]);
  return Mix((hash ^ tail) * kMultiplier);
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
  if (day != currentDay) {
    currentDay = day;
    if (used > 0) {
      std::fill(slots.begin(), slots.end(), Slot{});
      used = 0;
    }
  }
  const std::uint32_t count = CountOf(key);
  const auto dayNumber = static_cast<unsigned>(day);
  uid += static_cast<char>('0' + dayNumber / 100 % 10);
  uid += static_cast<char>('0' + dayNumber / 10 % 10);
  uid += static_cast<char>('0' + dayNumber % 10);
  uid += '-';
  AppendHex(uid, key);
  if (count > 1) {
    uid += '-';
    uid += std::to_string(count);
  }
  uid += "@tagesblick";
}

}  // namespace tagesblick
