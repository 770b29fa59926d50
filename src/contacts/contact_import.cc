#include "contacts/contact_import.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "contacts/contact_line.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// Years before this one are no ages the listing shows right.
constexpr int kFirstListedYear = 1000;

void AddProblem(NamedProblems& problems, std::size_t line, std::string shown, bool nameEvery = false) {
  if (nameEvery || problems.named.size() < kNamedProblems)
    problems.named.push_back(NamedProblem{line, std::move(shown)});
  ++problems.count;
}

ContactEntry EntryOf(ContactSource& source, const ContactDate& date, std::size_t dateLine, int currentYear,
                     const Contact& contact, std::string text) {
  ContactEntry entry;
  entry.day = static_cast<std::uint8_t>(date.day);
  entry.month = static_cast<std::uint8_t>(date.month);
  std::string why;
  entry.year = static_cast<std::int16_t>(YearForList(date.year, currentYear, why));
  if (!why.empty()) AddProblem(source.yearsLeftOut, dateLine, std::move(why), source.nameEveryProblem);
  entry.line = static_cast<std::uint32_t>(contact.line);
  entry.nameLine = static_cast<std::uint32_t>(contact.nameLine);
  entry.text = std::move(text);
  return entry;
}

// A dated line's day, month and text as shown: what "already there" compares.
struct ListKey {
  int month = 0;
  int day = 0;
  std::string text;

  friend bool operator<(const ListKey& a, const ListKey& b) {
    return std::tie(a.month, a.day, a.text) < std::tie(b.month, b.day, b.text);
  }
};

// The keys of the list's dated lines, sorted. A line whose fields the
// listing refuses cannot match an entry.
std::vector<ListKey> ListKeys(std::string_view bytes) {
  std::vector<ListKey> keys;
  ListFile file = ListFileFromBytes(std::string(bytes));
  ListLine line;
  while (ReadListLine(file, line)) {
    if (IsUndated(line)) continue;
    if (const std::optional<DateFields> fields = TryReadDateFields(line)) {
      keys.push_back(ListKey{fields->month, fields->day, ListTextAsShown(line.text)});
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Whether `keys` (sorted) hold this day, month and text.
bool InList(const std::vector<ListKey>& keys, int month, int day, std::string_view text) {
  const auto before = [](const ListKey& key, const std::tuple<int, int, std::string_view>& sought) {
    return std::tuple<int, int, std::string_view>(key.month, key.day, key.text) < sought;
  };
  const std::tuple<int, int, std::string_view> sought(month, day, text);
  const auto found = std::lower_bound(keys.begin(), keys.end(), sought, before);
  return found != keys.end() && found->month == month && found->day == day && found->text == text;
}

// An entry in date order, with what a pass over the entries in their own
// order learnt of it: in date order they lie all over memory.
struct EntryPlace {
  std::uint32_t source = 0;
  std::uint32_t entry = 0;
  std::uint32_t hash = 0;  // of the text's first kTextCharacters characters
  std::uint16_t date = 0;  // month * 256 + day
  bool held = true;        // the list's encoding holds the text
};

std::string_view KeyText(const ContactEntry& entry) {
  return std::string_view(entry.text).substr(0, LengthOfFirstCharacters(entry.text, kTextCharacters));
}

std::uint32_t KeyHash(std::string_view text) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text)); }

// The new lines of one date, found by the hashes of their texts: a date may
// have thousands of entries. A text is looked at only where hashes match.
class DateTexts {
 public:
  // `sameText(place)`: whether the entry at that place has the text sought.
  template <typename SameText>
  bool Contains(std::uint32_t hash, const SameText& sameText) const {
    if (slots.empty()) return false;
    for (std::size_t slot = hash & Mask();; slot = (slot + 1) & Mask()) {
      if (slots[slot] == 0) return false;
      const Known& known = texts[slots[slot] - 1];
      if (known.hash == hash && sameText(known.place)) return true;
    }
  }

  void Add(std::uint32_t hash, std::size_t place) {
    if (2 * (texts.size() + 1) > slots.size()) Grow();
    texts.push_back(Known{hash, place});
    Place(texts.size() - 1);
  }

  // Only the slots in use are emptied, however large the table has grown.
  void Clear() {
    for (const std::size_t slot : usedSlots) slots[slot] = 0;
    usedSlots.clear();
    texts.clear();
  }

 private:
  struct Known {
    std::uint32_t hash = 0;
    std::size_t place = 0;
  };

  std::size_t Mask() const { return slots.size() - 1; }

  void Place(std::size_t index) {
    std::size_t slot = texts[index].hash & Mask();
    while (slots[slot] != 0) slot = (slot + 1) & Mask();
    slots[slot] = static_cast<std::uint32_t>(index + 1);
    usedSlots.push_back(slot);
  }

  void Grow() {
    slots.assign(std::max<std::size_t>(64, 2 * slots.size()), 0);
    usedSlots.clear();
    for (std::size_t index = 0; index < texts.size(); ++index) Place(index);
  }

  std::vector<Known> texts;
  std::vector<std::uint32_t> slots;  // 0: empty; else the index in texts + 1
  std::vector<std::size_t> usedSlots;
};

// The places of all entries by date, and within one date in the order
// given: counted into one bucket per day of the year, which keeps that order.
// `learn(place, entry, at)` is called once for each, in the entries' order
// where the days allow it.
template <typename Learn>
std::vector<EntryPlace> PlacesByDate(const std::vector<ContactSource>& sources, const Learn& learn) {
  constexpr std::size_t kDateKeys = std::size_t{256} * 32;
  const auto dateKey = [](const ContactEntry& entry) { return std::size_t{entry.month} * 32 + std::size_t{entry.day}; };
  std::vector<std::uint32_t> starts(kDateKeys + 1, 0);
  bool days = true;  // every entry's day is one of a month's
  for (const ContactSource& source : sources) {
    for (const ContactEntry& entry : source.entries) {
      days = days && entry.day < 32;
      if (days) ++starts[dateKey(entry) + 1];
    }
  }
  std::vector<EntryPlace> places;
  if (!days) {
    for (std::uint32_t s = 0; s < sources.size(); ++s) {
      for (std::uint32_t e = 0; e < sources[s].entries.size(); ++e) places.push_back(EntryPlace{s, e});
    }
    std::stable_sort(places.begin(), places.end(), [&sources](const EntryPlace& a, const EntryPlace& b) {
      const ContactEntry& x = sources[a.source].entries[a.entry];
      const ContactEntry& y = sources[b.source].entries[b.entry];
      return std::tie(x.month, x.day) < std::tie(y.month, y.day);
    });
    for (std::size_t at = 0; at < places.size(); ++at) {
      learn(places[at], sources[places[at].source].entries[places[at].entry], at);
    }
    return places;
  }
  for (std::size_t key = 0; key < kDateKeys; ++key) starts[key + 1] += starts[key];
  places.resize(starts[kDateKeys]);
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    for (std::uint32_t e = 0; e < sources[s].entries.size(); ++e) {
      const ContactEntry& entry = sources[s].entries[e];
      const std::size_t at = starts[dateKey(entry)]++;
      places[at] = EntryPlace{s, e};
      learn(places[at], entry, at);
    }
  }
  return places;
}

std::string ProblemsText(const NamedProblems& problems, std::string_view what) {
  std::string text = ", " + std::to_string(problems.count) + " " + std::string(what) + " (";
  for (std::size_t i = 0; i < problems.named.size(); ++i) {
    if (i > 0) text += "; ";
    text += "Zeile " + std::to_string(problems.named[i].line);
    if (!problems.named[i].shown.empty()) text += ": " + problems.named[i].shown;
  }
  if (problems.count > problems.named.size()) {
    text += "; \u2026 und " + std::to_string(problems.count - problems.named.size()) + " weitere";
  }
  return text + ")";
}

}  // namespace

int YearForList(int year, int currentYear, std::string& why) {
  if (year > currentYear) {
    why = "Jahr " + std::to_string(year) + " liegt in der Zukunft, ohne Jahr \u00fcbernommen";
    return 0;
  }
  if (year > 0 && year < kFirstListedYear) {
    why = "Jahr " + std::to_string(year) + " liegt vor " + std::to_string(kFirstListedYear) +
          ", ohne Jahr \u00fcbernommen";
    return 0;
  }
  return year;
}

void AddContact(ContactSource& source, Contact&& contact, int currentYear) {
  ++source.contacts;
  const bool noDateWritten = contact.unreadDates.empty();
  if (!noDateWritten) ++source.unreadCards;
  for (UnreadDate& unread : contact.unreadDates) {
    AddProblem(source.unreadDates, unread.line, std::move(unread.shown), source.nameEveryProblem);
  }
  for (UnreadDate& passed : contact.passedOver) {
    AddProblem(source.passedOver, passed.line, std::move(passed.shown), source.nameEveryProblem);
  }
  if (!contact.birthday && contact.events.empty()) {
    if (noDateWritten) ++source.undated;
    return;
  }
  if (contact.name.empty()) {
    if (noDateWritten) ++source.unreadCards;
    AddProblem(source.unnamed, contact.line, "", source.nameEveryProblem);
    return;
  }
  if (contact.birthday) {
    // The name is taken when no event needs it.
    source.entries.push_back(EntryOf(source, *contact.birthday, contact.birthdayLine, currentYear, contact,
                                     contact.events.empty() ? std::move(contact.name) : contact.name));
  }
  for (const ContactEvent& event : contact.events) {
    source.entries.push_back(
        EntryOf(source, event.date, event.line, currentYear, contact, EventText(event, contact.name)));
  }
}

ImportPlan PlanImport(std::string_view listBytes, const std::vector<ContactSource>& sources) {
  ImportPlan plan;
  plan.listEncoding = ListEncodingOf(listBytes);
  plan.encoding = plan.listEncoding.Written();
  plan.outcomes.resize(sources.size());
  if (plan.listEncoding.Verdict() == EncodingVerdict::kWindows1252) return plan;
  const std::vector<ListKey> listKeys = ListKeys(listBytes);

  // In date order, and within one date in the order given: so the entries
  // of one date are compared among themselves alone. Each entry's line is
  // made while the entries are walked in their own order, and kept or let go
  // in date order.
  std::vector<std::string> lines;
  const auto learn = [&plan, &lines](EntryPlace& place, const ContactEntry& entry, std::size_t at) {
    place.date = static_cast<std::uint16_t>(entry.month * 256 + entry.day);
    place.hash = KeyHash(KeyText(entry));
    if (plan.encoding == ListEncoding::kUtf8) {
      // A UTF-8 list takes the text as it is, without a copy.
      lines[at] = ListLineFor(entry.day, entry.month, entry.year, entry.text);
      return;
    }
    const std::optional<std::string> converted = TextInListEncoding(entry.text, plan.encoding);
    place.held = converted.has_value();
    if (converted) lines[at] = ListLineFor(entry.day, entry.month, entry.year, *converted);
  };
  std::size_t entries = 0;
  for (const ContactSource& source : sources) entries += source.entries.size();
  lines.resize(entries);
  const std::vector<EntryPlace> places = PlacesByDate(sources, learn);
  const auto entryOf = [&sources](const EntryPlace& place) -> const ContactEntry& {
    return sources[place.source].entries[place.entry];
  };

  DateTexts dateTexts;  // of the new lines of the current date
  int currentDate = -1;
  std::size_t kept = 0;
  plan.newLineDates.reserve(places.size());
  for (std::size_t at = 0; at < places.size(); ++at) {
    const EntryPlace& place = places[at];
    SourceOutcome& outcome = plan.outcomes[place.source];
    if (place.date != currentDate) {
      currentDate = place.date;
      dateTexts.Clear();
    }
    if (!place.held) {
      const ContactEntry& entry = entryOf(place);
      // Named at its name's line, as an unread date is at its own.
      AddProblem(outcome.notHeld, entry.nameLine, FirstCharacters(entry.text, kTextCharacters));
      continue;
    }
    const auto sameText = [&](std::size_t other) { return KeyText(entryOf(places[other])) == KeyText(entryOf(place)); };
    const auto month = static_cast<std::uint8_t>(place.date / 256);
    const auto day = static_cast<std::uint8_t>(place.date % 256);
    if ((!listKeys.empty() && InList(listKeys, month, day, KeyText(entryOf(place)))) ||
        dateTexts.Contains(place.hash, sameText)) {
      ++outcome.alreadyThere;
      continue;
    }
    dateTexts.Add(place.hash, at);
    if (kept != at) lines[kept] = std::move(lines[at]);
    ++kept;
    plan.newLineDates.push_back(MonthAndDay{month, day});
    ++outcome.added;
  }
  lines.resize(kept);
  plan.newLines = std::move(lines);
  return plan;
}

std::string ImportSummary(const ContactSource& source, const SourceOutcome& outcome) {
  std::string text = source.name + ": " + Counted(source.contacts, "Kontakt", "Kontakte") + ", ";
  if (source.undated > 0) text += std::to_string(source.undated) + " ohne Datum, ";
  text += Counted(outcome.added, "Eintrag", "Eintr\u00e4ge") + " \u00fcbernommen, " +
          std::to_string(outcome.alreadyThere) + " schon vorhanden";
  if (source.unreadDates.count > 0) text += ProblemsText(source.unreadDates, "ohne lesbares Datum");
  if (source.passedOver.count > 0) {
    text += ProblemsText(source.passedOver,
                         source.passedOver.count == 1 ? "Datum \u00fcbergangen" : "Daten \u00fcbergangen");
  }
  if (source.yearsLeftOut.count > 0) text += ProblemsText(source.yearsLeftOut, "mit unm\u00f6glichem Jahr");
  if (source.unnamed.count > 0) text += ProblemsText(source.unnamed, "ohne Namen");
  if (outcome.notHeld.count > 0) text += ProblemsText(outcome.notHeld, "nicht in Codepage 437 darstellbar");
  return text + "\n";
}

bool RefusesList(const ImportPlan& plan) { return plan.listEncoding.Verdict() == EncodingVerdict::kWindows1252; }

std::string WindowsListRefusal(const std::string& listName, bool isFile) {
  std::string text = "tagesblick: " + listName +
                     " ist wohl in Windows-1252 geschrieben, das die Anzeige nicht richtig zeigt; nichts "
                     "\u00fcbernommen, die Liste bleibt, wie sie war. In UTF-8 umwandeln mit iconv -f cp1252 -t utf-8";
  if (isFile) text += " " + listName + " > " + listName + ".utf8 && mv " + listName + ".utf8 " + listName;
  return text + "\n";
}

std::string ListEncodingNotes(const ImportPlan& plan, const std::string& listName) {
  const bool notHeld = std::any_of(plan.outcomes.begin(), plan.outcomes.end(),
                                   [](const SourceOutcome& outcome) { return outcome.notHeld.count > 0; });
  if (plan.listEncoding.Verdict() != EncodingVerdict::kMixed) {
    if (!notHeld) return "";
    return listName + " ist in Codepage 437 geschrieben; in UTF-8 umgeschrieben nimmt die Liste jeden Namen auf: " +
           "iconv -f cp437 -t utf-8 " + listName + " > " + listName + ".utf8 && mv " + listName + ".utf8 " + listName +
           "\n";
  }
  if (plan.newLines.empty() && !notHeld) return "";
  // "geb.kal mischt Codepage 437 (3 Zeilen) und UTF-8 (1 Zeile); die neuen
  // Einträge stehen in Codepage 437"
  const EncodingJudgement& judged = plan.listEncoding;
  const std::string utf8 = "UTF-8 (" + Counted(judged.utf8Lines, "Zeile", "Zeilen") + ")";
  const std::string cp437 = "Codepage 437 (" + Counted(judged.otherLines, "Zeile", "Zeilen") + ")";
  const bool inUtf8 = plan.encoding == ListEncoding::kUtf8;
  return listName + " mischt " + (inUtf8 ? utf8 + " und " + cp437 : cp437 + " und " + utf8) +
         "; die neuen Eintr\u00e4ge stehen in " + (inUtf8 ? "UTF-8" : "Codepage 437") + "\n";
}

}  // namespace tagesblick
