// UIDs of the events, the same from one export to the next so that a
// subscribed calendar updates its events instead of doubling them: made from
// an entry's day and text, never from its place in the file or the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/int16.h"

namespace tagesblick {

// How every UID of this program ends.
inline constexpr std::string_view kUidDomain = "@tagesblick";

// A 64-bit hash of `bytes`, eight at a time. UIDs depend on it: changing it
// changes every UID of every exported calendar.
std::uint64_t TextHash(std::string_view bytes, std::uint64_t seed);

// The key of an entry: its day and month fields as read and its text as
// exported, birth year included.
std::uint64_t EntryKey(Int16 day, Int16 month, std::string_view summary);

// Hands out the UIDs of the events of one day after another. Entries that
// are exactly alike on the same day are told apart by a count; the count is
// kept for the current day alone, which is enough because the entries that
// become events come in the order of their days.
class EventUids {
 public:
  // Appends the UID of the next event with `key`, shown on `day` of a
  // common year: "DDD-HHHHHHHHHHHHHHHH@tagesblick", with "-2", "-3" ...
  // before the "@" for the second, third ... entry alike to it that day.
  void Append(std::string& uid, Int16 day, std::uint64_t key);

  // The same UID stored from `at` on, which has room for kMostBytes; gives
  // the end of it.
  char* Put(char* at, Int16 day, std::uint64_t key) { return PutCounted(at, day, key, Count(day, key)); }
  static constexpr std::size_t kMostBytes = 4 + 16 + 11 + 11;  // "DDD-", key, "-" and a count, "@tagesblick"

  // Put in two steps, for a writer that puts what follows the UID first:
  // the count of the next event with `key` (1 for the first alike), then
  // its UID. A UID with the count 1 has kFirstBytes.
  std::uint32_t Count(Int16 day, std::uint64_t key);
  static char* PutCounted(char* at, Int16 day, std::uint64_t key, std::uint32_t count);
  static constexpr std::size_t kFirstBytes = 4 + 16 + 11;

  // A hint that Count will soon look for `key`: its slot is fetched from
  // memory meanwhile.
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(&slots[SlotOf(key == 0 ? 1 : key)]); }

 private:
  // Open addressing over the keys of the current day; 0 marks a free slot.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t count = 0;
  };
  std::uint32_t CountOf(std::uint64_t key);
  void Grow();
  std::size_t SlotOf(std::uint64_t key) const { return key & (slots.size() - 1); }

  Int16 currentDay = 0;
  std::vector<Slot> slots = std::vector<Slot>(kFirstSlots);
  std::size_t used = 0;
  std::vector<std::uint32_t> taken;  // the slots in use, cleared when the day changes
  static constexpr std::size_t kFirstSlots = 64;
};

}  // namespace tagesblick
