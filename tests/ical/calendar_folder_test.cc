// The vdir plan: a calendar cut into its items, stored files told apart as
// ours or another program's, and which file each event goes to.
#include "ical/calendar_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical/calendar_writer.h"
#include "text/output_bytes.h"

namespace tagesblick {
namespace {

// A calendar of the stored form with the events of `texts`, one a day from
// 1 January on, stamped `stamp`.
std::string Written(const std::vector<std::string>& texts, std::string_view stamp = "20260101T000000Z") {
  // The writer puts its bytes into `out`, which ends with this function, so the result is copied
  // into a string of its own.
  OutputBytes out;
  CalendarWriter writer(out, stamp, 2026, CalendarForm::kStoredItems);
  writer.Begin();
  // One number serves as the first three values of each event and rises by one a text; the UIDs
  // expected below begin with it in three digits, 001- for the first event and 002- for the
  // second.
  Int16 day = 1;
  for (const std::string& text : texts) {
    writer.BeginEvent({day, day, day, 1, 0, text});
    ++day;
  }
  writer.End();
  return std::string(out.View());
}

// The head that the stored form is expected to begin with. The version comes from the build's
// macro, so a new version needs no change here.
const std::string kHead =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//tagesblick//tagesblick " TAGESBLICK_VERSION
    "//DE\r\n"
    "CALSCALE:GREGORIAN\r\n"
    "X-WR-CALNAME:Geburtstage und Jahrestage\r\n"
    "NAME:Geburtstage und Jahrestage\r\n";

TEST(CutCalendar, HeadEventsAndFoot) {
  const std::string calendar = Written({"Anna", "Berta"});
  const CalendarCut cut = CutCalendar(calendar);
  EXPECT_EQ(cut.head, kHead);  // no METHOD in a calendar collection
  EXPECT_EQ(cut.foot, "END:VCALENDAR\r\n");
  ASSERT_EQ(cut.items.size(), 2U);
  EXPECT_TRUE(cut.items[0].uid.starts_with("001-"));
  EXPECT_TRUE(cut.items[0].uid.ends_with("@tagesblick"));
  // "001-" has 4 characters and "@tagesblick" 11, which leaves 16 between them: 31 in all.
  EXPECT_EQ(cut.items[0].uid.size(), 4U + 16 + 11);
  EXPECT_TRUE(cut.items[1].event.starts_with("BEGIN:VEVENT\r\nUID:002-"));
  EXPECT_TRUE(cut.items[1].event.ends_with("SUMMARY:Berta\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"));
  // Head, events and foot joined again give the calendar byte for byte, so the cut neither loses
  // nor doubles anything.
  EXPECT_EQ(
      std::string(cut.head) + std::string(cut.items[0].event) + std::string(cut.items[1].event) + std::string(cut.foot),
      calendar);
  EXPECT_NE(ItemFile(cut, cut.items[0]).find("DTSTAMP:20260101T000000Z\r\nLAST-MODIFIED:20260101T000000Z\r\n"),
            std::string::npos);

  // A text may end in the words of an event's first or last line.
  const std::string tricky = Written({"Anna END:VEVENT", "BEGIN:VEVENT", std::string(63, 'x') + "END:VEVENT"});
  // The third text also folds inside the words: "SUMMARY:" and 63 times x are 71 octets, "END:"
  // fills the line to 75, and "VEVENT" goes to the next one after a space. None of the three may
  // be taken for the border of an event.
  const CalendarCut cutTricky = CutCalendar(tricky);
  ASSERT_EQ(cutTricky.items.size(), 3U);
  EXPECT_TRUE(cutTricky.items[0].event.ends_with("SUMMARY:Anna END:VEVENT\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"));
  EXPECT_TRUE(cutTricky.items[1].event.starts_with("BEGIN:VEVENT\r\nUID:002-"));
  EXPECT_TRUE(cutTricky.items[2].event.starts_with("BEGIN:VEVENT\r\nUID:003-"));
  EXPECT_EQ(cutTricky.foot, "END:VCALENDAR\r\n");

  // Without events the head runs straight into the foot, and both must still be found.
  const std::string nothing = Written({});
  const CalendarCut empty = CutCalendar(nothing);
  EXPECT_EQ(empty.head, kHead);
  EXPECT_EQ(empty.foot, "END:VCALENDAR\r\n");
  EXPECT_TRUE(empty.items.empty());
}

// What other programs write too: LF line ends, folded lines, names in lower
// case, parameters.
TEST(ReadStoredItem, OursOnlyWithOurUidAndProductId) {
  // `uid` is what the reader should find; it stays empty where no event has one, and in the case
  // "ours", whose UID is compared with the cut's instead.
  struct Case {
    const char* name;
    std::string bytes;
    const char* uid;
    bool ours;
  };
  // An item is ours only if both marks hold: the product ID names tagesblick, in whatever version,
  // and the first event's UID ends in @tagesblick. The UID of the calendar, of a second event or
  // of a task does not count.
  const Case cases[] = {
      {"ours", Written({"Anna"}), "", true},
      {"ours, another version",
       "BEGIN:VCALENDAR\r\nPRODID:-//tagesblick//tagesblick 0.9.0//DE\r\nBEGIN:VEVENT\r\nUID:1-ab@tagesblick\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "1-ab@tagesblick", true},
      {"another program's product",
       "BEGIN:VCALENDAR\r\nPRODID:-//Radicale//NONSGML Radicale Server//EN\r\nBEGIN:VEVENT\r\nUID:1-ab@tagesblick\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "1-ab@tagesblick", false},
      {"another program's UID",
       "BEGIN:VCALENDAR\r\nPRODID:-//tagesblick//tagesblick 1.0.0//DE\r\nBEGIN:VEVENT\r\nUID:1-ab@example.org\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "1-ab@example.org", false},
      {"LF, folded, lower case",
       "begin:VCALENDAR\nprodid:-//tagesblick//tage\n sblick 1.0.0//DE\nbegin:VEVENT\nuid;x-a=b:1-ab@tages\n\tblick\n"
       "end:VEVENT\nend:VCALENDAR\n",
       "1-ab@tagesblick", true},
      {"the UID of the first event, not of the calendar",
       "BEGIN:VCALENDAR\r\nPRODID:-//tagesblick//tagesblick 1.0.0//DE\r\nUID:kalender@tagesblick\r\n"
       "BEGIN:VEVENT\r\nUID:1@example.org\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:2@tagesblick\r\nEND:VEVENT\r\n"
       "END:VCALENDAR\r\n",
       "1@example.org", false},
      {"a task", "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", "", false},
      {"no calendar at all", "Hallo\r\n", "", false},
      {"nothing", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredItem item = ReadStoredItem(c.bytes);
    // The UID of a written event is not spelt out here; the cut of the same bytes must give the
    // same one, so that stored files and new events can be matched by it.
    if (std::string(c.name) == "ours") {
      EXPECT_EQ(item.uid, CutCalendar(c.bytes).items[0].uid);
    } else {
      EXPECT_EQ(item.uid, c.uid);
    }
    EXPECT_EQ(item.ours, c.ours);
  }
}

TEST(SameItem, AllButTheStampsAndTheVersion) {
  const std::string item = Written({"Anna"});
  // Changes the first place where `from` stands. If it no longer occurs, replace() throws, so a
  // case cannot quietly compare the item with itself.
  const auto replaced = [&item](const std::string& from, const std::string& to) {
    std::string changed = item;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  struct Case {
    const char* name;
    std::string other;
    bool same;
  };
  // Only the values of the stamps, a missing LAST-MODIFIED and the version are passed over. All
  // else counts to the byte, line ends and the last CR LF included.
  const Case cases[] = {
      {"itself", item, true},
      {"another stamp", Written({"Anna"}, "20270304T050607Z"), true},
      {"without LAST-MODIFIED", replaced("LAST-MODIFIED:20260101T000000Z\r\n", ""), true},
      {"another version", replaced(TAGESBLICK_VERSION "//DE", "0.1.0//DE"), true},
      {"another text", Written({"Anne"}), false},
      {"a description more", replaced("TRANSP:", "DESCRIPTION:x\r\nTRANSP:"), false},
      {"LF line ends", replaced("SUMMARY:Anna\r\n", "SUMMARY:Anna\n"), false},
      {"cut short", item.substr(0, item.size() - 2), false},
      {"a line more at the end", item + "X\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked both ways round, since the answer must not depend on which of the two is the stored
    // one.
    EXPECT_EQ(SameItem(c.other, item), c.same);
    EXPECT_EQ(SameItem(item, c.other), c.same);
  }
}

TEST(PlanFolder, EachEventItsFileAndOnlyOurFilesRemoved) {
  const std::string calendar = Written({"Anna", "Berta", "Carla", "Dora"});
  const CalendarCut cut = CutCalendar(calendar);
  const std::string anna = ItemFile(cut, cut.items[0]);
  const std::string berta = ItemFile(cut, cut.items[1]);
  const std::string carla = ItemFile(cut, cut.items[2]);
  // Berta's file with another text but her old UID: it is still found as hers, and its differing
  // content makes it changed and not new.
  const std::string named = [&] {
    std::string other = berta;
    other.replace(other.find("Berta"), 5, "Berta am Telefon");
    return other;
  }();
  // Emil is not in the calendar to be stored, so his file is one of ours without an event and has
  // to go.
  const std::string emil = Written({"Emil"});
  const std::string gone = ItemFile(CutCalendar(emil), CutCalendar(emil).items[0]);
  const std::string foreign =
      "BEGIN:VCALENDAR\r\nPRODID:-//Example//EN\r\nBEGIN:VEVENT\r\nUID:x@example.org\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  const std::string edited = [&] {  // an event of ours re-written by a phone
    std::string other = gone;
    // Only the product ID is changed, its 22 characters from the first "tagesblick" to the second;
    // the UID stays ours. That alone makes the file another program's, which is left in place.
    other.replace(other.find("tagesblick//tagesblick"), 22, "Phone//Calendar");
    return other;
  }();
  // The name a file gets when the plan has to choose one: the UID and ".ics".
  const std::string uidName = std::string(cut.items[1].uid) + ".ics";
  const std::vector<StoredFile> stored = {
      {"zz-sync-client-name.ics", carla},  // vdirsyncer names what it fetches as it likes
      {uidName, named},                    // changed on the server, fetched under our name
      {std::string(cut.items[0].uid) + ".ics", anna},
      {"aaa.ics", carla},  // the same UID a second time, ours: removed
      {"emil.ics", gone},
      {"fremd.ics", foreign},
      {"edited.ics", edited},
  };
  const FolderPlan plan = PlanFolder(cut, stored);
  // One place for each event, in the order of the cut; the indexes below rely on it.
  ASSERT_EQ(plan.places.size(), 4U);
  EXPECT_EQ(plan.places[0].name, std::string(cut.items[0].uid) + ".ics");
  EXPECT_EQ(plan.places[0].fate, ItemFate::kUnchanged);
  EXPECT_EQ(plan.places[1].name, uidName);
  EXPECT_EQ(plan.places[1].fate, ItemFate::kChanged);
  // Files are taken in the order of their names, whatever order the folder
  // lists them in.
  EXPECT_EQ(plan.places[2].name, "aaa.ics");
  // Two files hold Carla. "aaa.ics" sorts before "zz-sync-client-name.ics" and keeps the event,
  // though it was listed later; the other is removed as a double.
  EXPECT_EQ(plan.places[2].fate, ItemFate::kUnchanged);
  // No stored file has Dora's UID, so she gets the name made from it.
  EXPECT_EQ(plan.places[3].name, std::string(cut.items[3].uid) + ".ics");
  EXPECT_EQ(plan.places[3].fate, ItemFate::kNew);
  // Both are ours and serve no event: Emil's is gone from the calendar, the other is Carla's
  // second file. The names come sorted.
  EXPECT_EQ(plan.removed, (std::vector<std::string>{"emil.ics", "zz-sync-client-name.ics"}));
  // "fremd.ics" and "edited.ics". With three files kept and two removed, that accounts for all
  // seven stored.
  EXPECT_EQ(plan.foreign, 2U);
  EXPECT_EQ(plan.Count(ItemFate::kUnchanged), 2U);
  EXPECT_EQ(plan.Count(ItemFate::kChanged), 1U);
  EXPECT_EQ(plan.Count(ItemFate::kNew), 1U);
}

}  // namespace
}  // namespace tagesblick
