// A vCard file read in parts gives what one reading from the start gives:
// a part is joined only where the part before ends between cards, and where
// it does not (a soft line break, a card inside a card, a card left open)
// the part before reads on.
#include "contacts/contact_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/contact_source_text.h"
#include "support/recoded_text.h"
#include "support/vcard_card.h"

namespace tagesblick {
namespace {

using testing::Card;
using testing::ContactSourceText;
using testing::Utf16WithMark;
using testing::WithCrLineEnds;

constexpr int kYear = 2025;

VcardForm FormOf(std::string_view bytes) { return VcardFormOf(bytes, true).value_or(VcardForm{}); }

std::string ReadWhole(std::string_view bytes) {
  ContactReading reading = ReadingFromStart(kYear);
  FeedContactBytes(reading, bytes);
  FinishContactReading(reading);
  return ContactSourceText(reading.source);
}

// Each place where a later part may begin, in order.
std::vector<std::size_t> PlacesIn(std::string_view bytes) {
  std::vector<std::size_t> places;
  for (std::size_t from = 0;;) {
    const std::size_t found = CardStartIn(bytes.substr(from), FormOf(bytes));
    if (found == std::string_view::npos) return places;
    places.push_back(from + found);
    from += found;
  }
}

// Read in parts split at `places`, each part from its place to the next;
// `ends` tells where each part but the last ends between cards. The parts
// are joined where all do; of two parts, the first reads on where it does
// not; of more, the whole is read from the start, as the program does.
std::string ReadInParts(std::string_view bytes, const std::vector<std::size_t>& places, std::vector<bool>& ends) {
  std::vector<ContactReading> parts;
  for (std::size_t i = 0; i <= places.size(); ++i) {
    const std::size_t from = i == 0 ? 0 : places[i - 1];
    const std::size_t to = i < places.size() ? places[i] : bytes.size();
    parts.push_back(i == 0 ? ReadingFromStart(kYear) : ReadingFromCardStart(FormOf(bytes), kYear));
    FeedContactBytes(parts.back(), bytes.substr(from, to - from));
    if (i < places.size()) {
      ends.push_back(EndsBetweenCards(parts.back()));
    } else {
      FinishContactReading(parts.back());
    }
  }
  if (std::find(ends.begin(), ends.end(), false) == ends.end()) {
    for (std::size_t i = 1; i < parts.size(); ++i) JoinLaterPart(parts[0], std::move(parts[i]));
    return ContactSourceText(parts[0].source);
  }
  if (places.size() > 1) return ReadWhole(bytes);
  FeedContactBytes(parts[0], bytes.substr(places[0]));
  FinishContactReading(parts[0]);
  return ContactSourceText(parts[0].source);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<bool> joins;  // at each place, in order
};

std::string ManyUnreadDates(int cards) {
  std::string bytes;
  for (int i = 0; i < cards; ++i)
    bytes += Card("FN:Karte " + std::to_string(i) + "\r\nBDAY:x" + std::to_string(i) + "\r\n");
  return bytes;
}

const Case kCases[] = {
    {"cards in a row",
     Card("FN:Anna Berg\r\nBDAY:1980-05-17\r\n") + Card("N:Cramer;Dora;;;\r\nBDAY:0000\r\nANNIVERSARY:20010909\r\n") +
         Card("BDAY:--0705\r\n") +
         Card("FN:Emil Fuchs\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n AAAA\r\n BBBB\r\nBDAY:19531015T231000Z\r\n"),
     {true, true, true}},
    // Between the cards, a line whose soft line break takes in the BEGIN line.
    {"a soft line break goes on into a BEGIN line",
     Card("FN:Gerd\r\nBDAY:1989-12-31\r\n") + "NOTE;ENCODING=QUOTED-PRINTABLE:eins=\r\n" +
         Card("FN:Hanna\r\nBDAY:1990-01-02\r\n"),
     {false}},
    {"a card inside a card",
     "BEGIN:VCARD\r\nFN:Ines\r\nAGENT:\r\n" + Card("FN:Jan\r\nBDAY:1970-03-04\r\n") +
         "BDAY:1971-04-05\r\nEND:VCARD\r\n" + Card("FN:Karl\r\nBDAY:1972-05-06\r\n"),
     {false, true}},
    {"a card left open",
     "BEGIN:VCARD\r\nFN:Lena\r\nBDAY:1973-06-07\r\n" + Card("FN:Max\r\nBDAY:1974-07-08\r\n"),
     {false}},
    {"LF line ends after a byte order mark",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\nFN:Nina\nBDAY:1975-08-09\nEND:VCARD\nBEGIN:VCARD\nFN:Otto\nBDAY:0000\nEND:VCARD\n",
     {true}},
    {"CR CR LF line ends",
     "BEGIN:VCARD\r\r\nFN:Paul\r\r\nBDAY:1976-09-10\r\r\nEND:VCARD\r\r\nBEGIN:VCARD\r\r\nFN:Rita\r\r\nEND:VCARD\r\r\n",
     {true}},
    {"more unread dates than are named", ManyUnreadDates(14), std::vector<bool>(13, true)},
    // Card starts are found in the file's own form.
    {"UTF-16 LE",
     Utf16WithMark(Card("FN:Zo\xC3\xAB\r\nBDAY:1975-08-09\r\n") + ManyUnreadDates(3), true),
     {true, true, true}},
    {"UTF-16 BE, a soft line break into a BEGIN line",
     Utf16WithMark(Card("FN:Gerd\r\nBDAY:1989-12-31\r\n") + "NOTE;ENCODING=QUOTED-PRINTABLE:eins=\r\n" +
                       Card("FN:Hanna\r\nBDAY:1990-01-02\r\n"),
                   false),
     {false}},
    {"CR line ends",
     WithCrLineEnds(ManyUnreadDates(3) + Card("FN:Paul\r\nX-ABDATE:1976-09-10\r\n")),
     {true, true, true}},
};

TEST(ContactParts, TwoPartsReadWhatOneReadingReads) {
  for (const Case& c : kCases) {
    const std::vector<std::size_t> places = PlacesIn(c.bytes);
    ASSERT_EQ(places.size(), c.joins.size()) << c.name;
    const std::string whole = ReadWhole(c.bytes);
    for (std::size_t i = 0; i < places.size(); ++i) {
      SCOPED_TRACE(std::string(c.name) + ", split at place " + std::to_string(i));
      std::vector<bool> joined;
      EXPECT_EQ(ReadInParts(c.bytes, {places[i]}, joined), whole);
      EXPECT_EQ(joined, std::vector<bool>{c.joins[i]});
    }
  }
}

TEST(ContactParts, EveryPlaceAPartReadsWhatOneReadingReads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> ends;
    EXPECT_EQ(ReadInParts(c.bytes, PlacesIn(c.bytes), ends), ReadWhole(c.bytes));
    EXPECT_EQ(ends, c.joins);
  }
}

TEST(ContactParts, JoinedPartsCountTheirLinesOnFromTheEarlierOnes) {
  const std::string bytes = ManyUnreadDates(14);
  std::vector<bool> joined;
  const std::vector<std::size_t> places = PlacesIn(bytes);
  const std::string parted = ReadInParts(bytes, places, joined);
  // Each card is five lines; the tenth card's BDAY stands on line 49.
  EXPECT_NE(parted.find("unread dates: 14\n"), std::string::npos) << parted;
  EXPECT_NE(parted.find("  line 49: BDAY:x9\n"), std::string::npos) << parted;
  EXPECT_EQ(parted.find("BDAY:x10"), std::string::npos) << parted;
}

}  // namespace
}  // namespace tagesblick
