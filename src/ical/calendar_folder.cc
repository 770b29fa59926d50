#include "ical/calendar_folder.h"

#include <algorithm>
#include <unordered_map>

#include "ical/calendar_writer.h"
#include "ical/event_uid.h"
#include "text/ascii.h"

namespace tagesblick {
namespace {

constexpr std::string_view kEventBegin = "BEGIN:VEVENT\r\n";
constexpr std::string_view kEventEnd = "END:VEVENT\r\n";
constexpr std::string_view kUidHead = "UID:";

// The physical line of `bytes` that begins at `at`, without its line end;
// `next` is where the line after it begins.
std::string_view LineAt(std::string_view bytes, std::size_t at, std::size_t& next) {
  const std::size_t end = bytes.find('\n', at);
  next = end == std::string_view::npos ? bytes.size() : end + 1;
  std::string_view line = bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The content lines of a stored file, unfolded, with CR LF or LF alone
// between them, as other programs write them too.
std::vector<std::string> ContentLinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, next = 0; at < bytes.size(); at = next) {
    const std::string_view line = LineAt(bytes, at, next);
    if (!lines.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

// The name of a content line, upper case, and its value.
std::string NameOf(std::string_view line, std::string_view& value) {
  const std::size_t colon = line.find(':');
  const std::size_t nameEnd = std::min(colon, line.find(';'));
  value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  std::string name(line.substr(0, std::min(nameEnd, line.size())));
  for (char& c : name) c = AsciiUpper(c);
  return name;
}

bool IsStamp(std::string_view line) {
  return line.starts_with("DTSTAMP:") || line.starts_with("LAST-MODIFIED:") || line.starts_with("PRODID:");
}

// The next line from `at` on, its line end included, that is not a stamp;
// empty at the end.
std::string_view NextKeptLine(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(at, next - at);
    at = next;
    if (!IsStamp(line)) return line;
  }
  return {};
}

}  // namespace

// The line `line` (its line end included) where it begins a line, from
// `from` on: a text can end in the same words, but never at a line's start.
std::size_t FindLine(std::string_view calendar, std::string_view line, std::size_t from) {
  for (std::size_t at = calendar.find(line, from); at != std::string_view::npos; at = calendar.find(line, at + 1)) {
    if (at == 0 || calendar[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

CalendarCut CutCalendar(std::string_view calendar) {
  CalendarCut cut;
  std::size_t at = FindLine(calendar, kEventBegin, 0);
  cut.head = calendar.substr(0, at == std::string_view::npos ? FindLine(calendar, "END:VCALENDAR\r\n", 0) : at);
  std::size_t footAt = cut.head.size();
  for (; at != std::string_view::npos; at = FindLine(calendar, kEventBegin, at)) {
    const std::size_t end = FindLine(calendar, kEventEnd, at) + kEventEnd.size();
    const std::size_t uidAt = at + kEventBegin.size() + kUidHead.size();
    const std::string_view uid = calendar.substr(uidAt, calendar.find("\r\n", uidAt) - uidAt);
    cut.items.push_back({uid, calendar.substr(at, end - at)});
    at = footAt = end;
  }
  cut.foot = calendar.substr(footAt);
  return cut;
}

std::string ItemFile(const CalendarCut& cut, const CalendarItem& item) {
  std::string file;
  file.reserve(cut.head.size() + item.event.size() + cut.foot.size());
  ((file += cut.head) += item.event) += cut.foot;
  return file;
}

StoredItem ReadStoredItem(std::string_view bytes) {
  StoredItem item;
  std::string productId;
  bool inEvent = false;
  bool uidFound = false;
  for (const std::string& line : ContentLinesOf(bytes)) {
    std::string_view value;
    const std::string name = NameOf(line, value);
    if (name == "PRODID" && productId.empty()) {
      productId = value;
    } else if (name == "BEGIN" && value == "VEVENT") {
      inEvent = true;
    } else if (name == "END" && value == "VEVENT") {
      inEvent = false;
    } else if (name == "UID" && inEvent && !uidFound) {
      item.uid = value;
      uidFound = true;
    }
  }
  item.ours = item.uid.ends_with(kUidDomain) && productId.starts_with(kProductIdHead);
  return item;
}

bool SameItem(std::string_view stored, std::string_view fresh) {
  std::size_t storedAt = 0;
  std::size_t freshAt = 0;
  for (;;) {
    const std::string_view storedLine = NextKeptLine(stored, storedAt);
    const std::string_view freshLine = NextKeptLine(fresh, freshAt);
    if (storedLine != freshLine) return false;
    if (storedLine.empty()) return true;
  }
}

std::size_t FolderPlan::Count(ItemFate fate) const {
  return static_cast<std::size_t>(
      std::count_if(places.begin(), places.end(), [fate](const ItemPlace& place) { return place.fate == fate; }));
}

FolderPlan PlanFolder(const CalendarCut& cut, const std::vector<StoredFile>& stored) {
  std::unordered_map<std::string_view, std::size_t> itemOfUid;
  for (std::size_t i = 0; i < cut.items.size(); ++i) itemOfUid.emplace(cut.items[i].uid, i);
  constexpr auto kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> fileOfItem(cut.items.size(), kNone);
  std::vector<std::size_t> byName(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](std::size_t a, std::size_t b) { return stored[a].name < stored[b].name; });

  // A file named after an item's UID is that item's, whoever wrote it.
  std::vector<bool> claimed(stored.size(), false);
  for (const std::size_t i : byName) {
    const std::string_view name = stored[i].name;
    if (!name.ends_with(kItemFileEnd)) continue;
    const auto item = itemOfUid.find(name.substr(0, name.size() - kItemFileEnd.size()));
    if (item == itemOfUid.end()) continue;
    fileOfItem[item->second] = i;
    claimed[i] = true;
  }
  FolderPlan plan;
  // Under another name (a sync client may name a file as it likes), the
  // first file that holds an item's UID is that item's.
  for (const std::size_t i : byName) {
    if (claimed[i]) continue;
    const StoredItem found = ReadStoredItem(stored[i].bytes);
    const auto item = itemOfUid.find(found.uid);
    if (item != itemOfUid.end() && fileOfItem[item->second] == kNone) {
      fileOfItem[item->second] = i;
    } else if (found.ours) {
      plan.removed.push_back(stored[i].name);
    } else {
      ++plan.foreign;
    }
  }
  plan.places.reserve(cut.items.size());
  for (std::size_t i = 0; i < cut.items.size(); ++i) {
    const CalendarItem& item = cut.items[i];
    if (fileOfItem[i] == kNone) {
      plan.places.push_back({std::string(item.uid) + std::string(kItemFileEnd), ItemFate::kNew});
      continue;
    }
    const StoredFile& file = stored[fileOfItem[i]];
    const bool same = SameItem(file.bytes, ItemFile(cut, item));
    plan.places.push_back({file.name, same ? ItemFate::kUnchanged : ItemFate::kChanged});
  }
  return plan;
}

}  // namespace tagesblick
