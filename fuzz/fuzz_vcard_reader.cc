// The vCard reader over any bytes: it must not crash, reading in pieces
// must give what reading the whole gives, and every entry it gives must read
// back through the list reader, in either encoding of a list, as the same
// date, year or none, and first 40 characters of text, its year none or one
// the listing shows an age for. Lines read in place must give what splitting
// every line gives, a file read in two parts what one reading gives, and the
// same text in UTF-16 of either byte order, or with CR line ends, what it
// gives in UTF-8 with LF.
//
// Input: one byte for the size of the pieces, then the file's bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_import.h"
#include "contacts/contact_line.h"
#include "contacts/contact_parts.h"
#include "contacts/vcard_cards.h"
#include "contacts/vcard_form.h"
#include "contacts/vcard_lines.h"
#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "fuzz_check.h"
#include "text/utf8.h"

namespace tagesblick::fuzz {
namespace {

// Every line kept, none passed over, when `keepAll`.
std::vector<Contact> ContactsInPieces(std::string_view bytes, std::size_t pieceSize, bool keepAll) {
  std::vector<Contact> contacts;
  VcardCardReader cards;
  const ContactSink keep = [&contacts](Contact&& contact) { contacts.push_back(std::move(contact)); };
  const VcardLineSink lines = [&cards, &keep](const VcardLine& line) { AddVcardLine(cards, line, keep); };
  VcardLineReader reader;
  reader.wanted = keepAll ? nullptr : IsReadPropertyName;
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
    FeedVcardBytes(reader, bytes.substr(at, pieceSize), lines);
  FinishVcardBytes(reader, lines);
  FinishVcardCards(cards, keep);
  return contacts;
}

bool SameContacts(const std::vector<Contact>& a, const std::vector<Contact>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].birthday != b[i].birthday || a[i].birthdayLine != b[i].birthdayLine ||
        a[i].events != b[i].events || a[i].unreadDates.size() != b[i].unreadDates.size() ||
        a[i].passedOver.size() != b[i].passedOver.size() || a[i].line != b[i].line) {
      return false;
    }
  }
  return true;
}

bool SameDates(const std::vector<UnreadDate>& a, const std::vector<UnreadDate>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t u = 0; u < a.size(); ++u) {
    if (a[u].line != b[u].line || a[u].shown != b[u].shown) return false;
  }
  return true;
}

bool SameUnreadDates(const std::vector<Contact>& a, const std::vector<Contact>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!SameDates(a[i].unreadDates, b[i].unreadDates) || !SameDates(a[i].passedOver, b[i].passedOver)) return false;
  }
  return true;
}

bool SameProblems(const NamedProblems& a, const NamedProblems& b) {
  if (a.count != b.count || a.named.size() != b.named.size()) return false;
  for (std::size_t i = 0; i < a.named.size(); ++i) {
    if (a.named[i].line != b.named[i].line || a.named[i].shown != b.named[i].shown) return false;
  }
  return true;
}

bool SameSources(const ContactSource& a, const ContactSource& b) {
  if (a.contacts != b.contacts || a.undated != b.undated || a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const ContactEntry& x = a.entries[i];
    const ContactEntry& y = b.entries[i];
    if (x.day != y.day || x.month != y.month || x.year != y.year || x.line != y.line || x.text != y.text) return false;
  }
  return SameProblems(a.unreadDates, b.unreadDates) && SameProblems(a.passedOver, b.passedOver) &&
         SameProblems(a.yearsLeftOut, b.yearsLeftOut) && SameProblems(a.unnamed, b.unnamed);
}

constexpr int kYear = 2025;

ContactSource SourceInOneReading(std::string_view bytes) {
  ContactReading reading = ReadingFromStart(kYear);
  FeedContactBytes(reading, bytes);
  FinishContactReading(reading);
  return std::move(reading.source);
}

// Split at the first card's start after `near`: joined where the earlier
// part ends between cards, read on by it where it does not.
ContactSource SourceInTwoParts(std::string_view bytes, std::size_t near) {
  const VcardForm form = VcardFormOf(bytes, true).value_or(VcardForm{});
  near -= near % UnitSize(form);
  const std::size_t found = CardStartIn(bytes.substr(near), form);
  if (found == std::string_view::npos) return SourceInOneReading(bytes);
  const std::size_t place = near + found;
  ContactReading earlier = ReadingFromStart(kYear);
  FeedContactBytes(earlier, bytes.substr(0, place));
  if (!EndsBetweenCards(earlier)) {
    FeedContactBytes(earlier, bytes.substr(place));
    FinishContactReading(earlier);
    return std::move(earlier.source);
  }
  ContactReading later = ReadingFromCardStart(form, kYear);
  FeedContactBytes(later, bytes.substr(place));
  FinishContactReading(later);
  JoinLaterPart(earlier, std::move(later));
  return std::move(earlier.source);
}

bool NameIsFit(std::string_view name) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return false;
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F) return false;
    const std::size_t length = byte < 0x80 ? 1 : Utf8SequenceLength(name, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// The same characters in UTF-16 with its byte order mark, where `utf8` is
// valid UTF-8 throughout; nothing where it is not.
std::optional<std::string> AsUtf16(std::string_view utf8, bool littleEndian) {
  std::string units = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  const auto put = [&units, littleEndian](std::uint32_t unit) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    units += littleEndian ? low : high;
    units += littleEndian ? high : low;
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(utf8, at);
    if (length == 0) return std::nullopt;
    std::uint32_t code = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
    at += length;
    if (code < 0x10000) {
      put(code);
    } else {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return units;
}

// The line of `entry` read by the listing's own reader.
void CheckReadsBack(const ContactEntry& entry, ListEncoding encoding) {
  const std::optional<std::string> encoded = TextInListEncoding(entry.text, encoding);
  if (!encoded) {
    Check(encoding == ListEncoding::kCodePage437, "UTF-8 holds every name");
    return;
  }
  const std::string line = ListLineFor(entry.day, entry.month, entry.year, *encoded);
  ListFile file = ListFileFromBytes(line + (encoding == ListEncoding::kUtf8 ? "\n" : "\r\n") + "99.12.\n");
  ListLine read;
  Check(ReadListLine(file, read), "the line is read");
  Check(!IsUndated(read), "the line is dated");
  const std::optional<DateFields> readFields = TryReadDateFields(read);
  Check(readFields.has_value(), "the date fields read without a failure");
  const DateFields fields = *readFields;
  Check(fields.day == entry.day && fields.month == entry.month, "the same day and month");
  Check(entry.year > 0 ? fields.birthYear == entry.year : fields.birthYear <= 0, "the same year, or none");
  Check(ListTextAsShown(read.text) == FirstCharacters(entry.text, kTextCharacters), "the first 40 characters");
  Check(!read.textCut || LengthOfFirstCharacters(entry.text, kTextCharacters) < entry.text.size(),
        "the text is cut only where it is longer");
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  if (size < 1) return -1;
  const std::size_t pieceSize = 1 + data[0] % 97;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<Contact> contacts = ContactsFromVcard(bytes);
  Check(SameContacts(contacts, ContactsInPieces(bytes, pieceSize, false)), "reading in pieces gives the same contacts");
  Check(SameContacts(contacts, ContactsInPieces(bytes, pieceSize, true)),
        "passing over the lines no card reads changes no contact");
  const std::vector<Contact> split = ContactsFromVcardSplittingEveryLine(bytes);
  Check(SameContacts(contacts, split) && SameUnreadDates(contacts, split),
        "lines read in place give what splitting every line gives");
  std::size_t wideEnds = 0;
  std::size_t plainEnds = 0;
  Check(UnfoldedLineEnd(bytes, wideEnds) == UnfoldedLineEndByteByByte(bytes, plainEnds) && wideEnds == plainEnds,
        "the wide skip of folded lines ends where the byte-by-byte one does");
  Check(VcardHeadEndsOf(bytes) == VcardHeadEndsByteByByte(bytes),
        "the wide scan of a line's head ends where the byte-by-byte one does");
  Check(SameSources(SourceInOneReading(bytes), SourceInTwoParts(bytes, bytes.size() * data[0] / 256)),
        "two parts read what one reading reads");

  // The first line end within what tells the form in every form, and no
  // form of its own already.
  const std::size_t firstEnd = bytes.find_first_of("\r\n");
  const bool formTold = firstEnd == std::string_view::npos || firstEnd < kFormBytes / 2 - 2;
  if (formTold && VcardFormOf(bytes, true).value_or(VcardForm{}) == VcardForm{}) {
    for (const bool littleEndian : {true, false}) {
      if (const std::optional<std::string> utf16 = AsUtf16(bytes, littleEndian)) {
        const std::vector<Contact> decoded = ContactsInPieces(*utf16, pieceSize, false);
        Check(SameContacts(contacts, decoded) && SameUnreadDates(contacts, decoded),
              "UTF-16 gives what the same text gives in UTF-8");
        Check(SameSources(SourceInOneReading(*utf16), SourceInTwoParts(*utf16, utf16->size() * data[0] / 256)),
              "two parts of UTF-16 read what one reading reads");
      }
    }
    if (bytes.find('\r') == std::string_view::npos && firstEnd != std::string_view::npos) {
      std::string crEnds(bytes);
      std::replace(crEnds.begin(), crEnds.end(), '\n', '\r');
      const std::vector<Contact> read = ContactsInPieces(crEnds, pieceSize, false);
      Check(SameContacts(contacts, read) && SameUnreadDates(contacts, read),
            "CR line ends give what LF line ends give");
      Check(SameSources(SourceInOneReading(crEnds), SourceInTwoParts(crEnds, crEnds.size() * data[0] / 256)),
            "two parts with CR line ends read what one reading reads");
    }
  }

  ContactSource source;
  for (Contact& contact : contacts) {
    Check(NameIsFit(contact.name), "a name is UTF-8 without control characters or blanks at its ends");
    AddContact(source, std::move(contact), kYear);
  }
  for (const ContactEntry& entry : source.entries) {
    Check(entry.year == 0 || (entry.year >= 1000 && entry.year <= kYear), "a year the listing shows an age for");
    CheckReadsBack(entry, ListEncoding::kUtf8);
    CheckReadsBack(entry, ListEncoding::kCodePage437);
  }
  return 0;
}
