#include "contacts/vcard_cards.h"

#include <algorithm>
#include <array>

#include "contacts/vcard_text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr std::string_view kAnniversaryLabel = "_$!<Anniversary>!$_";
// Apple's own labels look so; of a date, any but the anniversary's is "other".
constexpr std::string_view kAppleLabelStart = "_$!<";
constexpr std::string_view kAppleLabelEnd = ">!$_";
constexpr std::string_view kAndroidEvent = "vnd.android.cursor.item/contact_event";
constexpr std::size_t kShownCharacters = 40;
// A card that lists dates past this many keeps the first of them and names
// the others as passed over.
constexpr std::size_t kKeptDates = 64;

constexpr std::array<std::string_view, 5> kAnniversaryNames = {
    "ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-KADDRESSBOOK-X-ANNIVERSARY",
};
constexpr std::string_view kBegin = "BEGIN";
constexpr std::string_view kEnd = "END";
constexpr std::string_view kFn = "FN";
constexpr std::string_view kN = "N";
constexpr std::string_view kBday = "BDAY";
constexpr std::string_view kXAbDate = "X-ABDATE";
constexpr std::string_view kXAbLabel = "X-ABLABEL";
// As long as X-MS-ANNIVERSARY, so not in the table of names by length.
constexpr std::string_view kXAndroidCustom = "X-ANDROID-CUSTOM";

// Each name read has a length of its own: one comparison tells a line, and
// the length of a name read tells which it is.
constexpr std::size_t kLongestReadName = 28;
using NamesByLength = std::array<std::string_view, kLongestReadName + 1>;

constexpr NamesByLength ReadNamesByLength() {
  NamesByLength names{};
  for (const std::string_view read : {kBegin, kEnd, kFn, kN, kBday, kXAbDate, kXAbLabel}) names[read.size()] = read;
  for (const std::string_view anniversary : kAnniversaryNames) names[anniversary.size()] = anniversary;
  return names;
}

constexpr bool EachReadNameHasItsLength() {
  const NamesByLength names = ReadNamesByLength();
  std::size_t filled = 0;
  for (const std::string_view name : names) filled += name.empty() ? 0U : 1U;
  return filled == 7 + kAnniversaryNames.size();
}

constexpr NamesByLength kReadByLength = ReadNamesByLength();
static_assert(EachReadNameHasItsLength(), "every name read has a length of its own");

std::string UpperText(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

// The year of an X-APPLE-OMIT-YEAR parameter; 0 when it is none.
int OmittedYear(std::string_view text) {
  text = TrimmedBlanks(text);
  if (text.empty() || text.size() > 4) return 0;
  int year = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  return year;
}

std::string Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// Calls `take` with each part of the part before the value, split at ";"
// outside quotes.
template <typename Take>
void ForEachHeadPart(std::string_view head, Take take) {
  bool quoted = false;
  std::size_t from = 0;
  for (std::size_t at = 0; at <= head.size(); ++at) {
    if (at < head.size() && head[at] == '"') quoted = !quoted;
    if (at == head.size() || (head[at] == ';' && !quoted)) {
      take(head.substr(from, at - from));
      from = at + 1;
    }
  }
}

UnreadDate WrittenForSummary(const VcardLine& line) {
  std::string shown = NameForLine(TextAsUtf8(line.text, VcardCharset::kUtf8));
  shown = FirstCharacters(shown, kShownCharacters);
  return UnreadDate{line.number, shown};
}

bool IsAnniversaryName(std::string_view name) {
  return std::find(kAnniversaryNames.begin(), kAnniversaryNames.end(), name) != kAnniversaryNames.end();
}

// The given and family names of N: "family;given;additional;prefix;suffix".
std::string GivenAndFamilyName(std::string_view value) {
  std::vector<std::string> components;
  std::string current;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\' && at + 1 < value.size()) {
      current += value[at];
      current += value[++at];
    } else if (value[at] == ';') {
      components.push_back(current);
      current.clear();
    } else {
      current += value[at];
    }
  }
  components.push_back(current);
  const auto component = [&components](std::size_t i) {
    return i < components.size() ? UnescapedVcardText(components[i], true) : std::string();
  };
  return NameForLine(component(1) + " " + component(0));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// FN's value as UTF-8 made a list line's name. Most names have no escapes
// and are fit as they are: the text is kept, not copied.
std::string FormattedNameOf(std::string text) {
  if (text.find('\\') != std::string::npos) text = UnescapedVcardText(text);
  if (!FitForLine(text)) text = NameForLine(text);
  return text;
}

// FN as a list line's name; the property is taken.
std::string FormattedName(VcardProperty& property) {
  // Without parameters, ASCII is read as it is written: the value is taken.
  const bool plain = property.parameters.empty() && IsAscii(property.value);
  return FormattedNameOf(plain ? std::move(property.value) : ValueAsUtf8(property));
}

void ResetCard(VcardCardReader& reader, std::size_t line) {
  reader.formattedName.reset();
  reader.structuredName.reset();
  reader.dates.clear();
  reader.datesPastKept = 0;
  reader.labels.clear();
  reader.cardLine = line;
}

// The title an X-ABLabel gives its date.
std::string TitleOfLabel(std::string_view label) {
  if (SameLettersAnyCase(label, kAnniversaryLabel)) return std::string(kAnniversaryTitle);
  std::string title = NameForLine(UnescapedVcardText(label));
  if (title.empty() || (title.starts_with(kAppleLabelStart) && title.ends_with(kAppleLabelEnd))) {
    return std::string(kEventTitle);
  }
  return title;
}

std::string TitleOf(const VcardCardReader& reader, const VcardCardReader::Dated& dated) {
  if (!dated.labelled) return dated.title;
  if (!dated.group.empty()) {
    for (const auto& [group, label] : reader.labels) {
      if (group == dated.group) return TitleOfLabel(label);
    }
  }
  return std::string(kEventTitle);
}

// "17.05.1980", or "17.05." without a year.
std::string DateText(const ContactDate& date) {
  std::string text;
  for (const int part : {date.day, date.month}) {
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
    text += '.';
  }
  return date.year > 0 ? text + std::to_string(date.year) : text;
}

// Whether `known` and `date` are one date: the same day, and the same year
// where both have one. `known` then takes the year it lacks.
bool JoinedInto(ContactDate& known, const ContactDate& date) {
  if (known.day != date.day || known.month != date.month) return false;
  if (known.year != 0 && date.year != 0 && known.year != date.year) return false;
  if (known.year == 0) known.year = date.year;
  return true;
}

void PassOver(Contact& contact, const VcardCardReader::Dated& dated, std::string_view title, const ContactDate& taken) {
  contact.passedOver.push_back(
      UnreadDate{dated.written.line, dated.written.shown + ", schon " + std::string(title) + " am " + DateText(taken)});
}

// The first birthday is the card's; another one is joined with it, or
// named as not taken.
void AddBirthday(Contact& contact, const VcardCardReader::Dated& dated) {
  if (!contact.birthday) {
    contact.birthday = dated.date;
    contact.birthdayLine = dated.written.line;
  } else if (!JoinedInto(*contact.birthday, *dated.date)) {
    PassOver(contact, dated, "Geburtstag", *contact.birthday);
  }
}

// An event's title and day once: joined with one that has them, or named
// where that one has another year.
void AddEvent(Contact& contact, const VcardCardReader::Dated& dated, std::string title) {
  for (ContactEvent& known : contact.events) {
    if (known.title != title || known.date.day != dated.date->day || known.date.month != dated.date->month) continue;
    if (!JoinedInto(known.date, *dated.date)) PassOver(contact, dated, title, known.date);
    return;
  }
  contact.events.push_back(ContactEvent{*dated.date, std::move(title), dated.written.line});
}

// What the card's lines give. Variants of one date (the same ALTID) give it
// once; the birthday is the first BDAY that reads as a date.
Contact CardContact(VcardCardReader& reader) {
  Contact contact;
  contact.line = reader.cardLine;
  if (reader.formattedName && !reader.formattedName->empty()) {
    contact.name = std::move(*reader.formattedName);  // the reader is reset at the next card
    contact.nameLine = reader.formattedNameLine;
  } else if (reader.structuredName) {
    contact.name = GivenAndFamilyName(ValueAsUtf8(*reader.structuredName));
    contact.nameLine = reader.structuredNameLine;
  }
  std::vector<std::pair<bool, std::string>> readAltIds;  // (birthday, ALTID) with a date
  for (const VcardCardReader::Dated& dated : reader.dates) {
    if (!dated.date) continue;
    if (!dated.altId.empty()) {
      const std::pair<bool, std::string> key{dated.birthday, dated.altId};
      if (std::find(readAltIds.begin(), readAltIds.end(), key) != readAltIds.end()) continue;
      readAltIds.push_back(key);
    }
    if (dated.birthday) {
      AddBirthday(contact, dated);
    } else {
      AddEvent(contact, dated, TitleOf(reader, dated));
    }
  }
  // A date that gives nothing is named, unless a variant of it or, for a
  // birthday, another birthday gave a date.
  for (const VcardCardReader::Dated& dated : reader.dates) {
    if (dated.date || (dated.birthday && contact.birthday)) continue;
    const std::pair<bool, std::string> key{dated.birthday, dated.altId};
    if (!dated.altId.empty() && std::find(readAltIds.begin(), readAltIds.end(), key) != readAltIds.end()) continue;
    contact.unreadDates.push_back(dated.written);
  }
  if (reader.datesPastKept > 0) {
    const std::size_t more = reader.datesPastKept - 1;
    contact.passedOver.push_back(UnreadDate{
        reader.firstPastKept.line, reader.firstPastKept.shown +
                                       (more > 0 ? " und " + std::to_string(more) + " weitere" : std::string()) +
                                       ", mehr als " + std::to_string(kKeptDates) + " Daten auf der Karte"});
  }
  return contact;
}

// A new date of the card; nothing past the kept ones, which are counted.
VcardCardReader::Dated* NewDated(VcardCardReader& reader, const VcardLine& line) {
  if (reader.dates.size() == kKeptDates) {
    if (reader.datesPastKept++ == 0) reader.firstPastKept = WrittenForSummary(line);
    return nullptr;
  }
  VcardCardReader::Dated& dated = reader.dates.emplace_back();
  dated.written.line = line.number;
  return &dated;
}

// Once its date is read: whether the summary may name it, that is where it
// does not read or where a date came before.
bool MayBeNamed(const VcardCardReader& reader, const VcardCardReader::Dated& dated) {
  return !dated.date || reader.dates.size() > 1;
}

void KeepWritten(const VcardCardReader& reader, VcardCardReader::Dated& dated, const VcardLine& line) {
  if (MayBeNamed(reader, dated)) dated.written = WrittenForSummary(line);
}

// Splits a structured value at each ";" not escaped.
std::vector<std::string_view> ValueFields(std::string_view value) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\') {
      ++at;
    } else if (value[at] == ';') {
      fields.push_back(value.substr(from, at - from));
      from = at + 1;
    }
  }
  fields.push_back(value.substr(from));
  return fields;
}

// One field of a structured value as text: Android writes each field
// quoted-printable on its own, or escapes it.
std::string FieldText(const VcardProperty& property, std::string_view field) {
  const bool quotedPrintable = SameLettersAnyCase(ParameterValue(property, "ENCODING"), "QUOTED-PRINTABLE");
  const VcardCharset charset = CharsetFromName(ParameterValue(property, "CHARSET"));
  if (quotedPrintable) return TextAsUtf8(QuotedPrintableBytes(field), charset);
  return UnescapedVcardText(TextAsUtf8(field, charset));
}

// An event of Android's contacts: "vnd.android.cursor.item/contact_event;
// DATE;TYPE;LABEL;..." with the types of its contacts store (1 anniversary,
// 2 other, 3 birthday, 0 the label's own). Other data of that property,
// such as nicknames, are no dates.
void AddAndroidEvent(VcardCardReader& reader, const VcardProperty& property, const VcardLine& line) {
  const std::vector<std::string_view> fields = ValueFields(property.value);
  if (fields.size() < 2 || TrimmedBlanks(FieldText(property, fields[0])) != kAndroidEvent) return;
  VcardCardReader::Dated* dated = NewDated(reader, line);
  if (dated == nullptr) return;
  const std::string type(TrimmedBlanks(fields.size() > 2 ? FieldText(property, fields[2]) : std::string()));
  const std::string label = fields.size() > 3 ? NameForLine(FieldText(property, fields[3])) : std::string();
  dated->birthday = type == "3";
  if (!dated->birthday) {
    dated->title = type == "1"                     ? std::string(kAnniversaryTitle)
                   : type == "0" && !label.empty() ? label
                                                   : std::string(kEventTitle);
  }
  dated->date = DateFromVcardValue(FieldText(property, fields[1]));
  if (!MayBeNamed(reader, *dated)) return;
  // The kind of data is long and the same on every such line: the fields
  // after it are shown, as text, without the empty ones at the end.
  std::string shown = "X-ANDROID-CUSTOM:\u2026";
  std::size_t end = fields.size();
  while (end > 1 && fields[end - 1].empty()) --end;
  for (std::size_t i = 1; i < end; ++i) shown += ";" + FieldText(property, fields[i]);
  dated->written.shown = FirstCharacters(NameForLine(shown), kShownCharacters);
}

// The property is taken: an N is kept as it is, to be read at the card's end.
void AddProperty(VcardCardReader& reader, VcardProperty& property, const VcardLine& line) {
  const std::string& name = property.name;
  if (name == "FN") {
    if (!reader.formattedName) {
      reader.formattedName = FormattedName(property);
      reader.formattedNameLine = line.number;
    }
  } else if (name == "N") {
    // Read only when the card has no FN.
    if (!reader.structuredName) {
      reader.structuredName = std::move(property);
      reader.structuredNameLine = line.number;
    }
  } else if (name == "X-ABLABEL") {
    const bool labelled = std::any_of(reader.labels.begin(), reader.labels.end(),
                                      [&property](const auto& label) { return label.first == property.group; });
    if (!labelled) reader.labels.emplace_back(property.group, ValueAsUtf8(property));
  } else if (name == kXAndroidCustom) {
    AddAndroidEvent(reader, property, line);
  } else if (name == "BDAY" || name == "X-ABDATE" || IsAnniversaryName(name)) {
    VcardCardReader::Dated* dated = NewDated(reader, line);
    if (dated == nullptr) return;
    dated->group = property.group;
    dated->birthday = name == "BDAY";
    dated->labelled = name == "X-ABDATE";
    if (!dated->birthday && !dated->labelled) dated->title = kAnniversaryTitle;
    dated->altId = ParameterValue(property, "ALTID");
    dated->date = DateOfProperty(property);
    KeepWritten(reader, *dated, line);
  }
}

}  // namespace

std::optional<VcardProperty> PropertyFromLine(std::string_view line) {
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ':' && !quoted) {
      colon = at;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  // Made in place: its strings are not moved once more.
  std::optional<VcardProperty> made(std::in_place);
  VcardProperty& property = *made;
  bool first = true;
  ForEachHeadPart(line.substr(0, colon), [&property, &first](std::string_view part) {
    if (first) {
      first = false;
      std::string_view name = part;
      if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        property.group = UpperText(name.substr(0, dot));
        name.remove_prefix(dot + 1);
      }
      property.name = UpperText(name);
      return;
    }
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      std::string bare = UpperText(part);
      const bool encoding = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT";
      property.parameters.emplace_back(encoding ? "ENCODING" : "TYPE", std::move(bare));
    } else {
      property.parameters.emplace_back(UpperText(part.substr(0, equals)), Unquoted(part.substr(equals + 1)));
    }
  });
  if (property.name.empty()) return std::nullopt;
  property.value = std::string(line.substr(colon + 1));
  return made;
}

std::string ParameterValue(const VcardProperty& property, std::string_view name) {
  for (const auto& [key, value] : property.parameters) {
    if (key == name) return value;
  }
  return {};
}

std::string ValueAsUtf8(const VcardProperty& property) {
  // Most values: neither an encoding nor a charset named.
  if (property.parameters.empty()) return TextAsUtf8(property.value, VcardCharset::kUtf8);
  const bool quotedPrintable = SameLettersAnyCase(ParameterValue(property, "ENCODING"), "QUOTED-PRINTABLE");
  const VcardCharset charset = CharsetFromName(ParameterValue(property, "CHARSET"));
  return TextAsUtf8(quotedPrintable ? QuotedPrintableBytes(property.value) : property.value, charset);
}

std::optional<ContactDate> DateOfProperty(const VcardProperty& property) {
  if (SameLettersAnyCase(ParameterValue(property, "VALUE"), "TEXT")) return std::nullopt;
  return DateFromVcardValue(ValueAsUtf8(property), OmittedYear(ParameterValue(property, "X-APPLE-OMIT-YEAR")));
}

namespace {

// The name of a line (upper or lower case, without its group) and its value,
// as PropertyFromLine splits them, but read in place; an empty name for a
// line it gives nothing for.
struct NameAndValue {
  std::string_view name;
  std::string_view value;
  bool plain = false;  // no group, no parameters: the name is all before the ":"
};

NameAndValue NameAndValueOf(std::string_view line) {
  bool quoted = false;
  std::size_t nameEnd = std::string_view::npos;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (quoted) continue;
    if (line[at] == ';' && nameEnd == std::string_view::npos) nameEnd = at;
    if (line[at] == ':') {
      std::string_view name = line.substr(0, std::min(nameEnd, at));
      const std::size_t dot = name.find('.');
      if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
      return NameAndValue{name, line.substr(at + 1),
                          nameEnd == std::string_view::npos && dot == std::string_view::npos};
    }
  }
  return {};
}

// A line without group and parameters ("FN:Eva Meier", "BDAY:1980-05-17")
// read from its value in place, as AddProperty reads the parts that
// PropertyFromLine would make of it; false for the names it leaves to them.
// `name` is one of the names read, told by its length.
bool AddPlainLine(VcardCardReader& reader, std::string_view name, std::string_view value, const VcardLine& line) {
  if (name.size() == kFn.size()) {
    if (!reader.formattedName) {
      reader.formattedName =
          FormattedNameOf(IsAscii(value) ? std::string(value) : TextAsUtf8(value, VcardCharset::kUtf8));
      reader.formattedNameLine = line.number;
    }
    return true;
  }
  if (name.size() == kN.size()) {
    if (!reader.structuredName) {
      VcardProperty& structured = reader.structuredName.emplace();
      structured.name = "N";
      structured.value = value;
      reader.structuredNameLine = line.number;
    }
    return true;
  }
  if (name.size() == kXAbLabel.size() || SameLettersAnyCase(name, kXAndroidCustom)) return false;
  // What is left: the birthday, X-ABDATE and the anniversaries.
  VcardCardReader::Dated* dated = NewDated(reader, line);
  if (dated == nullptr) return true;
  dated->birthday = name.size() == kBday.size();
  dated->labelled = name.size() == kXAbDate.size();
  if (!dated->birthday && !dated->labelled) dated->title = kAnniversaryTitle;
  dated->date = DateFromVcardValue(TextAsUtf8(value, VcardCharset::kUtf8));
  KeepWritten(reader, *dated, line);
  return true;
}

}  // namespace

// Only the lines of a card that give its name or dates are split in full.
void AddVcardLine(VcardCardReader& reader, const VcardLine& line, const ContactSink& sink) {
  const NameAndValue read = NameAndValueOf(line.text);
  if (!IsReadPropertyName(read.name)) return;
  const std::size_t length = read.name.size();
  if (length == kBegin.size() || length == kEnd.size()) {
    if (!SameLettersAnyCase(TrimmedBlanks(read.value), "VCARD")) return;
    if (length == kBegin.size()) {
      if (reader.depth++ == 0) ResetCard(reader, line.number);
    } else if (reader.depth > 0 && --reader.depth == 0) {
      sink(CardContact(reader));
    }
    return;
  }
  if (reader.depth != 1) return;
  if (read.plain && !reader.splitEveryLine && AddPlainLine(reader, read.name, read.value, line)) return;
  if (std::optional<VcardProperty> property = PropertyFromLine(line.text)) AddProperty(reader, *property, line);
}

bool IsReadPropertyName(std::string_view name) {
  return !name.empty() && name.size() < kReadByLength.size() &&
         (SameLettersAnyCase(name, kReadByLength[name.size()]) || SameLettersAnyCase(name, kXAndroidCustom));
}

std::string EventText(const ContactEvent& event, std::string_view name) {
  std::string text = event.title;
  text += ' ';
  text += name;
  return text;
}

void FinishVcardCards(VcardCardReader& reader, const ContactSink& sink) {
  if (reader.depth > 0) sink(CardContact(reader));
  reader.depth = 0;
}

namespace {

std::vector<Contact> ContactsFromVcardIn(std::string_view bytes, bool splitEveryLine) {
  std::vector<Contact> contacts;
  VcardCardReader cards;
  cards.splitEveryLine = splitEveryLine;
  const ContactSink keep = [&contacts](Contact&& contact) { contacts.push_back(std::move(contact)); };
  const VcardLineSink lines = [&cards, &keep](const VcardLine& line) { AddVcardLine(cards, line, keep); };
  VcardLineReader reader;
  reader.wanted = IsReadPropertyName;
  FeedVcardBytes(reader, bytes, lines);
  FinishVcardBytes(reader, lines);
  FinishVcardCards(cards, keep);
  return contacts;
}

}  // namespace

std::vector<Contact> ContactsFromVcard(std::string_view bytes) { return ContactsFromVcardIn(bytes, false); }

std::vector<Contact> ContactsFromVcardSplittingEveryLine(std::string_view bytes) {
  return ContactsFromVcardIn(bytes, true);
}

}  // namespace tagesblick
