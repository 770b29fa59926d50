#include "ical/event_uid.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace tagesblick {
namespace {

std::string Uid(EventUids& uids, Int16 day, std::string_view summary, Int16 dayField = 3, Int16 month = 1) {
  std::string uid;
  uids.Append(uid, day, EntryKey(dayField, month, summary));
  return uid;
}

// Every exported calendar's UIDs depend on this value: a change of the hash
// makes every subscribed calendar replace all its events.
TEST(EventUids, PinnedValue) {
  EventUids uids;
  EXPECT_EQ(Uid(uids, 3, "Onkel J\u00fcrgen (*1958)"), "003-e1d61245c9d630ee@tagesblick");
}

TEST(EventUids, AlikeEntriesOfADayAreCounted) {
  EventUids uids;
  const std::string first = Uid(uids, 60, "Anna");
  EXPECT_EQ(Uid(uids, 60, "Berta"), Uid(*std::make_unique<EventUids>(), 60, "Berta"));
  EXPECT_EQ(Uid(uids, 60, "Anna"), first.substr(0, first.find('@')) + "-2@tagesblick");
  EXPECT_EQ(Uid(uids, 60, "Anna"), first.substr(0, first.find('@')) + "-3@tagesblick");
  // The count begins again with the next day.
  EXPECT_EQ(Uid(uids, 61, "Anna"), Uid(*std::make_unique<EventUids>(), 61, "Anna"));
}

TEST(EventUids, DayMonthAndTextAllCount) {
  EventUids uids;
  std::set<std::string> seen;
  for (const std::string text : {"Anna", "Anna ", "anna", "Anna (*1958)", "Anna (*1959)"}) {
    EXPECT_TRUE(seen.insert(Uid(uids, 3, text)).second) << text;
  }
  EXPECT_TRUE(seen.insert(Uid(uids, 3, "Anna", 3, 2)).second);  // another month field, same day
  EXPECT_TRUE(seen.insert(Uid(uids, 3, "Anna", 4, 1)).second);
}

// Many entries on one day, as in a long list: the table grows and keeps its
// counts.
TEST(EventUids, ManyEntriesOfOneDay) {
  EventUids uids;
  std::set<std::string> seen;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5000; ++i) EXPECT_TRUE(seen.insert(Uid(uids, 100, "Eintrag " + std::to_string(i))).second);
  }
  EXPECT_EQ(seen.size(), 10000U);
}

}  // namespace
}  // namespace tagesblick
