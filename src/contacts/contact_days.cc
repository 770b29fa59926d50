#include "contacts/contact_days.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "calendar/day_of_year.h"
#include "contacts/contact_line.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// What the listing shows of a text, and what makes two texts the same.
std::string_view ShownPart(std::string_view text) {
  return text.substr(0, LengthOfFirstCharacters(text, kTextCharacters));
}

Int16 ShownDay(const ContactDay& date, Int16 year) { return DayOfYear(year, date.month, date.day); }

// The age as the listing shows it: none without a year or for a year after
// the listed one.
void AppendAge(ColouredText& line, Int16 year, Int16 birthYear) {
  if (birthYear > 0 && birthYear <= year) AppendNumberText(line, Wrap16(year - birthYear));
}

bool ByTextThenFile(const ContactDay* a, const ContactDay* b) {
  return std::tie(a->text, a->file, a->line) < std::tie(b->text, b->file, b->line);
}

}  // namespace

void AddContactDates(ContactDates& dates, ContactSource& source) {
  const auto file = static_cast<std::uint32_t>(dates.files.size());
  dates.files.push_back(source.name);
  std::uint32_t order = 0;
  for (ContactEntry& entry : source.entries) {
    dates.dates.push_back(
        ContactDay{entry.month, entry.day, entry.year, std::move(entry.text), file, entry.line, order++});
  }
  std::vector<ContactEntry>().swap(source.entries);
}

void SortContactDates(ContactDates& dates) {
  // Files numbered by name, so that the order of the dates is that of their
  // names whatever order the folder listed them in.
  std::vector<std::uint32_t> byName(dates.files.size());
  std::iota(byName.begin(), byName.end(), std::uint32_t{0});
  std::sort(byName.begin(), byName.end(), [&dates](std::uint32_t a, std::uint32_t b) {
    return std::tie(dates.files[a], a) < std::tie(dates.files[b], b);
  });
  std::vector<std::uint32_t> rank(byName.size());
  std::vector<std::string> files(byName.size());
  for (std::uint32_t place = 0; place < byName.size(); ++place) {
    rank[byName[place]] = place;
    files[place] = std::move(dates.files[byName[place]]);
  }
  dates.files = std::move(files);
  for (ContactDay& date : dates.dates) date.file = rank[date.file];
  std::sort(dates.dates.begin(), dates.dates.end(), [](const ContactDay& a, const ContactDay& b) {
    return std::tie(a.month, a.day, a.text, a.file, a.line, a.order) <
           std::tie(b.month, b.day, b.text, b.file, b.line, b.order);
  });
  // The same text sorts next to it: of texts that share their first 40
  // characters, every text between them shares them too.
  const auto same = [](const ContactDay& a, const ContactDay& b) {
    return a.month == b.month && a.day == b.day && ShownPart(a.text) == ShownPart(b.text);
  };
  dates.dates.erase(std::unique(dates.dates.begin(), dates.dates.end(), same), dates.dates.end());
  dates.dates.shrink_to_fit();
}

std::span<const ContactDay> ContactDaysOn(const ContactDates& dates, std::size_t& next, Int16 year, Int16 day) {
  // Ordered by month and day, the dates are ordered by the day they are
  // shown on in any year too.
  const std::vector<ContactDay>& all = dates.dates;
  while (next < all.size() && ShownDay(all[next], year) < day) ++next;
  const std::size_t first = next;
  while (next < all.size() && ShownDay(all[next], year) == day) ++next;
  return {all.data() + first, next - first};
}

void AppendContactPieces(std::span<const ContactDay> shown, Int16 year, const std::vector<EntryPiece>& listPieces,
                         ListEncoding encoding, ColouredText& line) {
  if (shown.empty()) return;
  std::vector<const ContactDay*> order;
  order.reserve(shown.size());
  for (const ContactDay& date : shown) order.push_back(&date);
  // Only 29 February and 1 March of a common year come together from two
  // dates; each of them is in order already, and a card's dates stay in
  // the card's order.
  if (shown.front().month != shown.back().month || shown.front().day != shown.back().day) {
    std::stable_sort(order.begin(), order.end(), ByTextThenFile);
  }
  std::vector<std::string> listTexts;
  listTexts.reserve(listPieces.size());
  for (const EntryPiece& piece : listPieces) {
    listTexts.push_back(
        ListTextAsShown(std::string_view(line).substr(piece.textBegin, piece.textEnd - piece.textBegin)));
  }
  std::vector<std::optional<Int16>> listYears(listPieces.size());  // a contact's year for a list piece
  std::vector<std::string_view> shownTexts;
  ColouredText pieces;
  for (const ContactDay* date : order) {
    const std::string_view text = ShownPart(date->text);
    const auto inList = std::find(listTexts.begin(), listTexts.end(), text);
    if (inList != listTexts.end()) {
      const auto at = static_cast<std::size_t>(inList - listTexts.begin());
      if (date->year > 0 && date->year != listPieces[at].birthYear && !listYears[at]) listYears[at] = date->year;
      continue;
    }
    if (std::find(shownTexts.begin(), shownTexts.end(), text) != shownTexts.end()) continue;
    shownTexts.push_back(text);
    std::optional<std::string> encoded;
    if (encoding != ListEncoding::kUtf8) encoded = TextInListEncoding(text, encoding);
    pieces += encoded ? std::string_view(*encoded) : text;
    AppendAge(pieces, year, date->year);
    pieces += ' ';
  }
  // The ages of list pieces that a contact dates otherwise, from the last,
  // so that the places of those before stay where they are.
  for (std::size_t i = listPieces.size(); i-- > 0;) {
    if (!listYears[i]) continue;
    ColouredText age;
    AppendAge(age, year, *listYears[i]);
    age += ' ';
    line.replace(listPieces[i].textEnd, listPieces[i].end - listPieces[i].textEnd, age);
  }
  line += pieces;
}

std::optional<YearDiffers> ContactWithOtherYear(const ContactDates& dates, const ListLine& line) {
  if (dates.dates.empty() || IsUndated(line)) return std::nullopt;
  const std::optional<DateFields> read = TryReadDateFields(line);
  if (!read) return std::nullopt;  // the list's own check names it
  const DateFields fields = *read;
  if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31) return std::nullopt;
  const auto beforeDay = [&fields](const ContactDay& date) {
    return std::tuple<int, int>(date.month, date.day) < std::tuple<int, int>(fields.month, fields.day);
  };
  const auto first = std::partition_point(dates.dates.begin(), dates.dates.end(), beforeDay);
  const std::string text = ListTextAsShown(line.text);
  for (auto at = first; at != dates.dates.end() && at->month == fields.month && at->day == fields.day; ++at) {
    if (ShownPart(at->text) != text || at->year <= 0 || at->year == fields.birthYear) continue;
    return YearDiffers{line.number, fields.birthYear > 0 ? int{fields.birthYear} : 0, &*at};
  }
  return std::nullopt;
}

std::string ContactYearHint(const ContactDates& dates, const YearDiffers& differs) {
  const ContactDay& contact = *differs.contact;
  return dates.files[contact.file] + ":" + std::to_string(contact.line) + " nennt das Jahr " +
         std::to_string(contact.year) +
         (differs.listYear > 0 ? " statt " + std::to_string(differs.listYear) : std::string(", die Liste keines")) +
         "; die Anzeige nimmt das Jahr des Kontakts";
}

std::vector<YearDiffers> ListLinesWithOtherYears(const ContactDates& dates, std::string listBytes) {
  std::vector<YearDiffers> found;
  if (dates.dates.empty()) return found;
  ListFile file = ListFileFromBytes(std::move(listBytes));
  ListLine line;
  while (ReadListLine(file, line)) {
    if (std::optional<YearDiffers> differs = ContactWithOtherYear(dates, line)) found.push_back(*differs);
  }
  return found;
}

}  // namespace tagesblick
