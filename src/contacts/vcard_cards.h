// The properties of a vCard line and the contacts of a file: the name and
// the birthday and anniversaries of each card, as vCard 2.1, 3.0 and 4.0
// exports write them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contacts/vcard_date.h"
#include "contacts/vcard_lines.h"

namespace tagesblick {

// One line split into its parts; names in upper case.
struct VcardProperty {
  std::string group;  // "ITEM1" of "item1.X-ABDATE", or empty
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;  // a bare one (2.1) as TYPE, or ENCODING
  std::string value;                                            // as written
};

// The parts of a line; nothing for a line without ":" or without a name.
std::optional<VcardProperty> PropertyFromLine(std::string_view line);

// The value of the first parameter called `name` (upper case), unquoted;
// empty when there is none.
std::string ParameterValue(const VcardProperty& property, std::string_view name);

// The value as text: quoted-printable undone and read in its charset, in
// UTF-8, the escapes left as written.
std::string ValueAsUtf8(const VcardProperty& property);

// A date property that gives no date, for the summary.
struct UnreadDate {
  std::size_t line = 0;
  std::string shown;  // the line as written, UTF-8, cut to a readable length
};

struct Contact {
  std::string name;                        // UTF-8, fit for a list line; may be empty
  std::optional<ContactDate> birthday;     // the first that reads as a date
  std::vector<ContactDate> anniversaries;  // each date once
  std::vector<UnreadDate> unreadDates;
  std::size_t line = 0;      // of BEGIN:VCARD
  std::size_t nameLine = 0;  // of the FN or N that gave the name
};

// The date of a date property, or nothing for VALUE=text and for a value that
// is no real date.
std::optional<ContactDate> DateOfProperty(const VcardProperty& property);

// Whether the card reader looks at the lines of this property name (in any
// case, without its group): the reader of lines passes over all others.
bool IsReadPropertyName(std::string_view name);

// The state between the lines of a file.
struct VcardCardReader {
  // Every line read split by PropertyFromLine, also one without group and
  // parameters, which is otherwise read in place: what that is held to.
  bool splitEveryLine = false;
  int depth = 0;  // of BEGIN:VCARD; a card inside another's lines is no card
  struct Dated {
    std::string group;
    bool anniversaryLabel = false;  // an X-ABDATE, whose label decides
    bool birthday = false;
    std::string altId;
    std::optional<ContactDate> date;
    UnreadDate written;
  };
  std::optional<std::string> formattedName;
  std::optional<VcardProperty> structuredName;  // N, read when there is no FN
  std::size_t formattedNameLine = 0;            // where they stand
  std::size_t structuredNameLine = 0;
  std::vector<Dated> dates;
  std::vector<std::string> anniversaryGroups;  // of X-ABLabel:_$!<Anniversary>!$_
  std::size_t cardLine = 0;
};

using ContactSink = std::function<void(Contact&&)>;

// Takes the next line of the file; `sink` gets each card that ends.
void AddVcardLine(VcardCardReader& reader, const VcardLine& line, const ContactSink& sink);

// The end of the file: a card cut off before its END:VCARD still counts.
void FinishVcardCards(VcardCardReader& reader, const ContactSink& sink);

// Both layers over a file held in memory.
std::vector<Contact> ContactsFromVcard(std::string_view bytes, bool splitEveryLine = false);

}  // namespace tagesblick
