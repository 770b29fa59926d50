#include "ical/event_uid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "text/byte_words.h"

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

// Eight hexadecimal digits of the 32-bit `value`, the highest first, as one
// word whose first byte in memory is its lowest: each nibble is moved to a
// byte of its own, and ten to fifteen get the step from '9' + 1 to 'a'.
constexpr std::uint64_t HexWord(std::uint32_t value) {
  // The high half to the low four bytes, then in each half the high byte
  // first, then in each byte the high nibble first.
  std::uint64_t nibbles = (value >> 16) | (static_cast<std::uint64_t>(value & 0xFFFF) << 32);
  nibbles = ((nibbles >> 8) & 0x000000FF000000FF) | ((nibbles & 0x000000FF000000FF) << 16);
  nibbles = ((nibbles >> 4) & 0x000F000F000F000F) | ((nibbles & 0x000F000F000F000F) << 8);
  const std::uint64_t aboveNine = ((nibbles + 0x0606060606060606) >> 4) & 0x0101010101010101;
  return nibbles + 0x3030303030303030 + aboveNine * ('a' - '9' - 1);
}

static_assert(HexWord(0x0123abcf) == 0x6663626133323130, "\"0123abcf\" in memory order");

// Sixteen hexadecimal digits of `value` at `at`.
void PutHex(char* at, std::uint64_t value) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  const std::uint64_t high = HexWord(static_cast<std::uint32_t>(value >> 32));
  const std::uint64_t low = HexWord(static_cast<std::uint32_t>(value));
  std::memcpy(at, &high, sizeof high);
  std::memcpy(at + sizeof high, &low, sizeof low);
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
    hash = step(hash, LoadWord(bytes.data() + at));
  }
  // The last bytes, lowest first, so that the hash is the same on a machine
  // of either byte order.
  std::uint64_t tail = 0;
  if (std::endian::native == std::endian::little && at > 0 && at < bytes.size()) {
    // The word that ends with the last byte, shifted down to them.
    tail = LoadWord(bytes.data() + bytes.size() - sizeof tail) >> (8 * (sizeof tail - (bytes.size() - at)));
  } else {
    for (std::size_t i = bytes.size(); i-- > at;) tail = (tail << 8) | static_cast<unsigned char>(bytes[i]);
  }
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
  for (std::size_t at = SlotOf(key);; at = (at + 1) & mask) {
    Slot& slot = slots[at];
    if (slot.key == key) return ++slot.count;
    if (slot.key == 0) {
      slot = {key, 1};
      ++used;
      taken.push_back(static_cast<std::uint32_t>(at));
      return 1;
    }
  }
}

void EventUids::Grow() {
  std::vector<Slot> old(slots.size() * 2);
  old.swap(slots);
  const std::size_t mask = slots.size() - 1;
  taken.clear();
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t at = slot.key & mask;
    while (slots[at].key != 0) at = (at + 1) & mask;
    slots[at] = slot;
    taken.push_back(static_cast<std::uint32_t>(at));
  }
}

void EventUids::Append(std::string& uid, Int16 day, std::uint64_t key) {
  std::array<char, kMostBytes> text{};
  uid.append(text.data(), static_cast<std::size_t>(Put(text.data(), day, key) - text.data()));
}

std::uint32_t EventUids::Count(Int16 day, std::uint64_t key) {
  if (day != currentDay) {
    currentDay = day;
    for (const std::uint32_t slot : taken) slots[slot] = Slot{};
    taken.clear();
    used = 0;
  }
  return CountOf(key);
}

char* EventUids::PutCounted(char* at, Int16 day, std::uint64_t key, std::uint32_t count) {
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
  std::memcpy(at, kUidDomain.data(), kUidDomain.size());
  return at + kUidDomain.size();
}

}  // namespace tagesblick
