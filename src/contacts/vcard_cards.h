// The properties of a vCard line and the contacts of a file: the name and
// the birthday and other dates of each card, as vCard 2.1, 3.0 and 4.0
// exports write them (Android's X-ANDROID-CUSTOM events and Apple's and
// Google's labelled X-ABDATE among them).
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

// A date property that gives no date, or one whose date is not taken, for
// the summary.
struct UnreadDate {
  std::size_t line = 0;
  std::string shown;  // the line as written, UTF-8, cut to a readable length; for one not taken, why
};

// The words a card's dates other than its birthday begin with, unless the
// card gives a label of its own.
inline constexpr std::string_view kAnniversaryTitle = "Jahrestag";
inline constexpr std::string_view kEventTitle = "Ereignis";

// A date of a card other than its birthday: "Jahrestag", "Ereignis" or the
// card's own label, and the date.
struct ContactEvent {
  ContactDate date;
  std::string title;     // UTF-8, fit for a list line, never empty
  std::size_t line = 0;  // of the date's property

  friend bool operator==(const ContactEvent&, const ContactEvent&) = default;
};

struct Contact {
  std::string name;                     // UTF-8, fit for a list line; may be empty
  std::optional<ContactDate> birthday;  // the first that reads as a date
  std::size_t birthdayLine = 0;
  std::vector<ContactEvent> events;  // each title and day once
  std::vector<UnreadDate> unreadDates;
  std::vector<UnreadDate> passedOver;  // dates read but not taken: a second birthday, say
  std::size_t line = 0;                // of BEGIN:VCARD
  std::size_t nameLine = 0;            // of the FN or N that gave the name
};

// The text of a list line for a card's event: the title and the name.
std::string EventText(const ContactEvent& event, std::string_view name);

// The date of a date property, or nothing for VALUE=text and for a value that
// is no real date.
std::optional<ContactDate> DateOfProperty(const VcardProperty& property);

// Whether the card reader looks at the lines of this property name (in any
// case, without its group): the reader of lines passes over all others.
bool IsReadPropertyName(std::string_view name);

// The state between the lines of a file.
struct VcardCardReader {
  // Every line read split by PropertyFromLine, also one without group and
  // parameters, which is otherwise read in place: set only by
  // ContactsFromVcardSplittingEveryLine, the twin.
  bool splitEveryLine = false;
  int depth = 0;  // of BEGIN:VCARD; a card inside another's lines is no card
  struct Dated {
    bool birthday = false;
    bool labelled = false;  // an X-ABDATE, whose X-ABLabel of the same group gives its title
    std::string group;
    std::string title;  // of any other
    std::string altId;
    std::optional<ContactDate> date;
    UnreadDate written;  // where the date does not read, or may not be taken
  };
  std::optional<std::string> formattedName;
  std::optional<VcardProperty> structuredName;  // N, read when there is no FN
  std::size_t formattedNameLine = 0;            // where they stand
  std::size_t structuredNameLine = 0;
  std::vector<Dated> dates;
  std::size_t datesPastKept = 0;  // the dates beyond those kept
  UnreadDate firstPastKept;
  std::vector<std::pair<std::string, std::string>> labels;  // of X-ABLabel: group and text, the first of each
  std::size_t cardLine = 0;
};

using ContactSink = std::function<void(Contact&&)>;

// Takes the next line of the file; `sink` gets each card that ends.
void AddVcardLine(VcardCardReader& reader, const VcardLine& line, const ContactSink& sink);

// The end of the file: a card cut off before its END:VCARD still counts.
void FinishVcardCards(VcardCardReader& reader, const ContactSink& sink);

// Both layers over a file held in memory.
std::vector<Contact> ContactsFromVcard(std::string_view bytes);

// ContactsFromVcard with every line split by PropertyFromLine, none read in
// place: the plain twin of that fast path, in the tests and the fuzz target.
std::vector<Contact> ContactsFromVcardSplittingEveryLine(std::string_view bytes);

}  // namespace tagesblick
