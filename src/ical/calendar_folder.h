// The list's calendar as a vdir, a folder of one calendar object per event
// (as vdirsyncer, khal and CalDAV servers keep them): what to write, what to
// leave and what to remove, decided from the files the folder holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagesblick {

// One event of a calendar and its UID, both in the calendar's bytes.
struct CalendarItem {
  std::string_view uid;
  std::string_view event;  // from BEGIN:VEVENT to the line end after END:VEVENT
};

// A calendar that the writer made: the head before the first event, the
// events, and what follows the last.
struct CalendarCut {
  std::string_view head;
  std::vector<CalendarItem> items;
  std::string_view foot;
};
CalendarCut CutCalendar(std::string_view calendar);

// The calendar object of one item: the head, its event, the foot.
std::string ItemFile(const CalendarCut& cut, const CalendarItem& item);

// What a calendar object in the folder says of itself: the UID of its first
// event, and whether this program wrote it (a UID of ours and our PRODID,
// of any version).
struct StoredItem {
  std::string uid;
  bool ours = false;
};
StoredItem ReadStoredItem(std::string_view bytes);

// The same calendar object but for the stamps (DTSTAMP, LAST-MODIFIED) and
// the program's version in PRODID: an export that changes nothing else
// leaves the file as it is.
bool SameItem(std::string_view stored, std::string_view fresh);

// A file found in the folder.
struct StoredFile {
  std::string name;
  std::string bytes;
};

enum class ItemFate { kNew, kChanged, kUnchanged };

// The file that an item goes to, and why.
struct ItemPlace {
  std::string name;
  ItemFate fate = ItemFate::kNew;
};

struct FolderPlan {
  std::vector<ItemPlace> places;     // one per item, in the cut's order
  std::vector<std::string> removed;  // our files of events no longer in the list
  std::size_t foreign = 0;           // files left alone
  std::size_t Count(ItemFate fate) const;
};

// An item's file is the one named "UID.ics", else one that holds its UID;
// a new item gets "UID.ics". Every other file of ours is removed, every
// file that is not ours is left alone. `stored` holds the folder's ".ics"
// files.
FolderPlan PlanFolder(const CalendarCut& cut, const std::vector<StoredFile>& stored);

inline constexpr std::string_view kItemFileEnd = ".ics";

}  // namespace tagesblick
