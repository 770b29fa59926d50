// The contacts of vCard files: names, birthdays and their other dates.
#include "contacts/vcard_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recoded_text.h"
#include "support/vcard_card.h"

namespace tagesblick {
namespace {

using testing::Card;
using testing::Utf16WithMark;
using testing::WithCrLineEnds;

// A card's events as "Jahrestag 12.6.2005", in order.
std::vector<std::string> EventsOf(const Contact& contact) {
  // Numbers are not padded, and a date without a year ends in ".0": 24 December with no year under
  // the title Ereignis gives "Ereignis 24.12.0".
  std::vector<std::string> events;
  for (const ContactEvent& event : contact.events) {
    events.push_back(event.title + " " + std::to_string(event.date.day) + "." + std::to_string(event.date.month) + "." +
                     std::to_string(event.date.year));
  }
  return events;
}

// Each date not taken as "line: why".
std::vector<std::string> PassedOverOf(const Contact& contact) {
  std::vector<std::string> passed;
  for (const UnreadDate& date : contact.passedOver) passed.push_back(std::to_string(date.line) + ": " + date.shown);
  return passed;
}

// Lines without group and parameters are read in place; splitting every
// line in full must give the same contacts, down to each unread date.
void ExpectSameAsSplittingEveryLine(const std::string& bytes) {
  // Both readers get the same bytes, and neither result is taken as correct in itself: this shows
  // agreement only. Callers check the expected values separately where they have them.
  const std::vector<Contact> read = ContactsFromVcard(bytes);
  const std::vector<Contact> split = ContactsFromVcardSplittingEveryLine(bytes);
  // The loop indexes both vectors by i, so their sizes must agree first. A failed ASSERT leaves
  // only this helper, not the calling test, and it needs the helper to return void.
  ASSERT_EQ(read.size(), split.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].name, split[i].name);
    EXPECT_EQ(read[i].birthday, split[i].birthday);
    // Line numbers are compared along with the values, because a reader could find the right date
    // and still name the wrong line in the summary.
    EXPECT_EQ(read[i].birthdayLine, split[i].birthdayLine);
    EXPECT_EQ(read[i].events, split[i].events);
    EXPECT_EQ(PassedOverOf(read[i]), PassedOverOf(split[i]));
    EXPECT_EQ(read[i].line, split[i].line);
    // Checked before the inner loop for the same reason as the outer sizes: split's unread dates
    // are indexed by read's count.
    ASSERT_EQ(read[i].unreadDates.size(), split[i].unreadDates.size());
    for (std::size_t u = 0; u < read[i].unreadDates.size(); ++u) {
      EXPECT_EQ(read[i].unreadDates[u].line, split[i].unreadDates[u].line);
      EXPECT_EQ(read[i].unreadDates[u].shown, split[i].unreadDates[u].shown);
    }
  }
}

TEST(ContactsFromVcard, OneCardInEveryFormGivesTheSameContact) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A folded line continues after a line break and one blank, and that blank is dropped:
  // "1958-01-" and " 03" make 1958-01-03. In quoted-printable a "=" at the line's end joins the
  // next line. For the time of day, 23:30 at -02:00 is already 4 January in UTC, but the written
  // day, the 3rd, is what counts.
  const Case cases[] = {
      {"LF", "BEGIN:VCARD\nVERSION:3.0\nFN:J\xC3\xBCrgen M\xC3\xBCller\nBDAY:1958-01-03\nEND:VCARD\n"},
      {"CR LF", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\nEND:VCARD\r\n"},
      {"CR CR LF",
       "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\r\nBDAY:1958-01-03\r\r\nEND:VCARD\r\r\n"},
      {"byte order mark", "\xEF\xBB\xBF" + Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\n")},
      {"folded", Card("FN:J\xC3\xBC\r\n rgen M\r\n \xC3\xBCller\r\nBDAY:1958-01-\r\n 03\r\n")},
      {"quoted-printable",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen=20=\r\nM=C3=BCller\r\nBDAY:19580103\r\nEND:VCARD\r\n"},
      {"quoted-printable ISO-8859-1, value on the next line",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:=\r\nJ=FCrgen M=FCller\r\n"
       "BDAY:1958-01-03\r\nEND:VCARD\r\n"},
      {"Windows-1252 bytes without a charset", Card("FN:J\xFCrgen M\xFCller\r\nBDAY:1958-01-03\r\n")},
      {"a time of day", Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03T23:30:00-02:00\r\n")},
      {"UTF-16 LE", Utf16WithMark(Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\n"), true)},
      {"UTF-16 BE", Utf16WithMark(Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\n"), false)},
      {"CR alone", WithCrLineEnds(Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\n"))},
      {"UTF-16 LE with CR alone",
       Utf16WithMark(WithCrLineEnds(Card("FN:J\xC3\xBCrgen M\xC3\xBCller\r\nBDAY:1958-01-03\r\n")), true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Contact> contacts = ContactsFromVcard(c.bytes);
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].name, "J\xC3\xBCrgen M\xC3\xBCller");
    // ContactDate is filled as day, month, year; swapping the first two would still compile.
    EXPECT_EQ(contacts[0].birthday, (ContactDate{3, 1, 1958}));
    EXPECT_TRUE(contacts[0].events.empty());
    EXPECT_TRUE(contacts[0].unreadDates.empty());
  }
}

TEST(ContactsFromVcard, Names) {
  struct Case {
    const char* name;
    std::string lines;
    const char* expected;
  };
  // N is split at its semicolons into family name, given names and more; the result puts the given
  // names first and leaves out "Peter" and "Dr.". A declared charset decides over what the bytes
  // look like: \xDF\x96 would be one valid UTF-8 character, but under windows-1252 it is ß and a
  // dash. ISO-8859-1 differs from that in bytes such as \xA4, which stays a currency sign there,
  // while \x80 in windows-1252 is the euro sign.
  const Case cases[] = {
      {"escaped comma", "FN:M\xC3\xBCller\\, Hans\r\n", "M\xC3\xBCller, Hans"},
      {"unescaped comma, never cut", "FN:M\xC3\xBCller, Hans\r\n", "M\xC3\xBCller, Hans"},
      {"escaped semicolon and backslash", "FN:A\\;B\\\\C\r\n", "A;B\\C"},
      {"a line break becomes a blank", "FN:Hans\\nM\xC3\xBCller\r\n", "Hans M\xC3\xBCller"},
      {"controls become one blank", "FN:Hans\t\x01\x1b M\xC3\xBCller\r\n", "Hans M\xC3\xBCller"},
      {"blanks at the ends go", "FN:  Hans \r\n", "Hans"},
      {"N only", "N:M\xC3\xBCller;Hans;Peter;Dr.;\r\n", "Hans M\xC3\xBCller"},
      {"N with escapes and a list", "N:M\xC3\xBCller\\, jr.;Hans,Peter;;;\r\n", "Hans Peter M\xC3\xBCller, jr."},
      {"N with a family name only", "N:Firma GmbH;;;;\r\n", "Firma GmbH"},
      {"empty FN gives way to N", "FN:\r\nN:Meier;Eva;;;\r\n", "Eva Meier"},
      {"FN before N", "N:Meier;Eva;;;\r\nFN:Eva M.\r\n", "Eva M."},
      {"the first FN", "FN:Eva\r\nFN:Eva Meier\r\n", "Eva"},
      {"quoted-printable UTF-8", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=89mile =E2=82=AC\r\n",
       "\xC3\x89mile \xE2\x82\xAC"},
      {"quoted-printable ISO-8859-1", "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:G=F6khan =A4\r\n",
       "G\xC3\xB6khan \xC2\xA4"},
      {"Windows-1252", "FN;CHARSET=windows-1252:Fran\xE7ois \x80\r\n", "Fran\xC3\xA7ois \xE2\x82\xAC"},
      // A planted fault once took bytes that happen to form UTF-8 for UTF-8.
      {"Windows-1252 whose bytes happen to form UTF-8", "FN;CHARSET=windows-1252:Wei\xDF\x96M\xFCller\r\n",
       "Wei\xC3\x9F\xE2\x80\x93M\xC3\xBCller"},
      {"Windows-1252 that is valid UTF-8 throughout", "FN;CHARSET=windows-1252:Wei\xDF\x96Meier\r\n",
       "Wei\xC3\x9F\xE2\x80\x93Meier"},
      {"quoted-printable Windows-1252 whose bytes happen to form UTF-8",
       "FN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:Wei=DF=96M=FCller\r\n",
       "Wei\xC3\x9F\xE2\x80\x93M\xC3\xBCller"},
      {"bare parameters of 2.1", "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:J=C3=B6rg\r\n", "J\xC3\xB6rg"},
      {"starts with a digit", "FN:1. FC K\xC3\xB6ln\r\n", "1. FC K\xC3\xB6ln"},
      {"starts with an ampersand", "FN:&Habib\r\n", "&Habib"},
      {"property name in any case, with a group", "item3.fn:Eva\r\n", "Eva"},
      {"a group in quotes, a colon in them", "\"a:b\".FN:Eva\r\n", "Eva"},
      {"no name", "NOTE:x\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Contact> contacts = ContactsFromVcard(Card(c.lines + "BDAY:2000-01-01\r\n"));
    // A card without a usable name still gives a contact, with an empty name; the last case relies
    // on it.
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].name, c.expected);
    // Some of these lines have a group or parameters and some have neither, so both ways of
    // reading a line are compared on the same names.
    ExpectSameAsSplittingEveryLine(Card(c.lines + "BDAY:2000-01-01\r\n"));
  }
}

TEST(ContactsFromVcard, BirthdaysAndEvents) {
  struct Case {
    const char* name;
    std::string lines;  // from line 4 on
    // Year 0 stands for a date without one: --0517 gives {17, 5, 0}. If a later BDAY names the
    // same day with a year, that year is filled in. The value is empty where no birthday could be
    // read.
    std::optional<ContactDate> birthday;
    // Anniversary properties all get the title Jahrestag. An X-ABDATE takes its title from the
    // X-ABLabel of the same group, whichever of the two lines comes first: Apple's Anniversary
    // label gives Jahrestag, its other labels here and a missing label give Ereignis, and free
    // text is used as it stands. One day under two titles makes two events; the same title and day
    // makes one.
    std::vector<std::string> events;
    // An unreadable date is left out of this count when the card has a readable one of its kind:
    // BDAY:x beside BDAY:1981-06-18 gives 0. BDAY:0000 and an ANNIVERSARY of "Juni", with nothing
    // readable beside them, give 2.
    std::size_t unread;
    // Holds readable dates that lost to one already taken: a birthday on another day, or the same
    // day with a different year. The first known year stays, so 2007-06-12 after 20050612 is
    // listed here, while --0612 contradicts nothing and is dropped without an entry.
    std::vector<std::string> passedOver;
  };
  // In Android's lines the field after the date is the type. 1 gives Jahrestag, 2 gives Ereignis
  // and 3 a birthday, which is weighed against BDAY like a second BDAY line. 0 takes the label in
  // the next field, or Ereignis if that is empty; 7 gives Ereignis even though a label "x"
  // follows. In quoted-printable the fields are split before they are decoded, so the =3B inside a
  // label becomes a semicolon of the text and does not end the field.
  const Case cases[] = {
      {"a second birthday is named",
       "BDAY:1980-05-17\r\nBDAY:1981-06-18\r\n",
       ContactDate{17, 5, 1980},
       {},
       0,
       {"5: BDAY:1981-06-18, schon Geburtstag am 17.05.1980"}},
      {"the first birthday that reads", "BDAY:x\r\nBDAY:1981-06-18\r\n", ContactDate{18, 6, 1981}, {}, 0, {}},
      {"a birthday without its year takes it from the same day",
       "BDAY:--0517\r\nBDAY:1980-05-17\r\n",
       ContactDate{17, 5, 1980},
       {},
       0,
       {}},
      {"ALTID variants give one date",
       "BDAY;ALTID=1;VALUE=text:17. Mai\r\nBDAY;ALTID=1:--0517\r\nANNIVERSARY;ALTID=2:20050612\r\n"
       "ANNIVERSARY;ALTID=2;VALUE=text;LANGUAGE=de:12. Juni 2005\r\n",
       ContactDate{17, 5, 0},
       {"Jahrestag 12.6.2005"},
       0,
       {}},
      {"one anniversary in two properties",
       "ANNIVERSARY:20050612\r\nX-ANNIVERSARY:2005-06-12\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005"},
       0,
       {}},
      {"the same day with its year",
       "X-EVOLUTION-ANNIVERSARY:--0612\r\nX-MS-ANNIVERSARY:2005-06-12\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005"},
       0,
       {}},
      // A planted fault once let a later property's year replace the first one known.
      {"the first known year kept when a later property has none",
       "ANNIVERSARY:20050612\r\nX-EVOLUTION-ANNIVERSARY:--0612\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005"},
       0,
       {}},
      {"the first known year kept when a later property has another, which is named",
       "ANNIVERSARY:20050612\r\nX-ANNIVERSARY:2007-06-12\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005"},
       0,
       {"5: X-ANNIVERSARY:2007-06-12, schon Jahrestag am 12.06.2005"}},
      {"two anniversaries",
       "ANNIVERSARY:20050612\r\nX-KADDRESSBOOK-X-Anniversary:2010-09-01\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005", "Jahrestag 1.9.2010"},
       0,
       {}},
      {"X-ABDATE labelled by Apple, labels after the dates",
       "item1.X-ABDATE:2005-06-12\r\nitem2.X-ABDATE:2001-01-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
       "item2.X-ABLabel:_$!<Other>!$_\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005", "Ereignis 1.1.2001"},
       0,
       {}},
      {"X-ABDATE with a label of its own, escaped",
       "item3.X-ABLabel:Kennen\\, lerntag\r\nitem3.X-ABDATE;type=pref:2012-05-05\r\n",
       std::nullopt,
       {"Kennen, lerntag 5.5.2012"},
       0,
       {}},
      {"X-ABDATE with another of Apple's labels, without a year",
       "item1.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-09-12\r\nitem1.X-ABLabel:_$!<Custom>!$_\r\n",
       std::nullopt,
       {"Ereignis 12.9.0"},
       0,
       {}},
      {"X-ABDATE without a label, and a label of another group",
       "X-ABDATE:2005-06-12\r\nitem2.X-ABDATE:2006-07-13\r\nitem3.X-ABLabel:Kennenlerntag\r\n",
       std::nullopt,
       {"Ereignis 12.6.2005", "Ereignis 13.7.2006"},
       0,
       {}},
      {"one day under two titles",
       "ANNIVERSARY:20050612\r\nitem1.X-ABDATE:2005-06-12\r\nitem1.X-ABLabel:Hochzeit\r\n",
       std::nullopt,
       {"Jahrestag 12.6.2005", "Hochzeit 12.6.2005"},
       0,
       {}},
      {"Android's events of each type",
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2005-06-18;1;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;--12-24;2;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-05-05;0;Kennenlerntag;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2013-01-01;0;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1985-04-12;3;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2014-02-02;7;x;;;;;;;;;;;;0\r\n",
       ContactDate{12, 4, 1985},
       {"Jahrestag 18.6.2005", "Ereignis 24.12.0", "Kennenlerntag 5.5.2012", "Ereignis 1.1.2013", "Ereignis 2.2.2014"},
       0,
       {}},
      {"Android's label quoted-printable, field by field",
       "X-ANDROID-CUSTOM;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:vnd.android.cursor.item/contact_event;"
       "=32=30=31=30=2D=30=39=2D=30=31;=30;=54=61=67=20=64=65=72=20=45=69=6E=68=65=69=74=20=C3=A4=3B=\r\n"
       "=62;;;;;;;;;;;;\r\n",
       std::nullopt,
       {"Tag der Einheit \xC3\xA4;b 1.9.2010"},
       0,
       {}},
      {"Android's label escaped",
       "x-android-custom:vnd.android.cursor.item/contact_event;2010-09-01;0;A\\;B\\\\C;;\r\n",
       std::nullopt,
       {"A;B\\C 1.9.2010"},
       0,
       {}},
      {"Android's other data are no dates",
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Evi;1;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Otto;14;;;;;;;;;;;;;\r\nX-ANDROID-CUSTOM:\r\n",
       std::nullopt,
       {},
       0,
       {}},
      {"Android's birthday beside BDAY",
       "BDAY:1985-04-12\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1985-04-12;3;;;;;;;;;;;;;\r\n"
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1986-04-12;3;;;;;;;;;;;;;\r\n",
       ContactDate{12, 4, 1985},
       {},
       0,
       {"6: X-ANDROID-CUSTOM:\u2026;1986-04-12;3, schon Geburtstag am 12.04.1985"}},
      {"an unreadable Android date is named",
       "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;Juni;1;;;;;;;;;;;;;\r\n",
       std::nullopt,
       {},
       1,
       {}},
      {"unreadable dates are named", "BDAY:0000\r\nANNIVERSARY;VALUE=text:Juni\r\n", std::nullopt, {}, 2, {}},
      {"an unreadable birthday beside a readable one",
       "BDAY:1980-05-17\r\nBDAY:x\r\n",
       ContactDate{17, 5, 1980},
       {},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Contact> contacts = ContactsFromVcard(Card("FN:Eva\r\n" + c.lines));
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].birthday, c.birthday);
    EXPECT_EQ(EventsOf(contacts[0]), c.events);
    EXPECT_EQ(contacts[0].unreadDates.size(), c.unread);
    EXPECT_EQ(PassedOverOf(contacts[0]), c.passedOver);
    // Cases with grouped or parameterised lines mix both ways of reading within one card, so dates
    // found by one must merge with dates found by the other just as when all lines are split.
    ExpectSameAsSplittingEveryLine(Card("FN:Eva\r\n" + c.lines));
  }
}

TEST(ContactsFromVcard, EachDateNamesItsLine) {
  const std::vector<Contact> contacts = ContactsFromVcard(
      Card("FN:Eva\r\nNOTE:x\r\nBDAY:1980-05-17\r\nitem1.X-ABDATE:2005-06-12\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
           "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-05-05;0;Kennenlerntag;;;;;;;;;;;;\r\n"));
  ASSERT_EQ(contacts.size(), 1U);
  EXPECT_EQ(contacts[0].birthdayLine, 5U);
  ASSERT_EQ(contacts[0].events.size(), 2U);
  EXPECT_EQ(contacts[0].events[0].line, 6U);
  EXPECT_EQ(contacts[0].events[1].line, 8U);
  EXPECT_EQ(EventText(contacts[0].events[1], contacts[0].name), "Kennenlerntag Eva");
}

TEST(ContactsFromVcard, DatesPastTheKeptOnesAreNamed) {
  std::string lines;
  for (int i = 0; i < 66; ++i) lines += "ANNIVERSARY:" + std::to_string(1901 + i) + "-01-02\r\n";
  const std::vector<Contact> contacts = ContactsFromVcard(Card("FN:Eva\r\n" + lines));
  ASSERT_EQ(contacts.size(), 1U);
  EXPECT_EQ(contacts[0].events.size(), 1U);
  const std::vector<std::string> passed = PassedOverOf(contacts[0]);
  ASSERT_EQ(passed.size(), 64U);
  EXPECT_EQ(passed[0], "5: ANNIVERSARY:1902-01-02, schon Jahrestag am 02.01.1901");
  EXPECT_EQ(passed[63], "68: ANNIVERSARY:1965-01-02 und 1 weitere, mehr als 64 Daten auf der Karte");
  ExpectSameAsSplittingEveryLine(Card("FN:Eva\r\n" + lines));
}

TEST(ContactsFromVcard, LinesReadInPlaceGiveWhatSplittingGives) {
  // 28 days under three property names make 84 dates on one card, more than the 64 kept, and the
  // lower-case name checks that both readers match names in any case.
  std::string manyDates;
  for (int day = 1; day <= 28; ++day) {
    for (const char* name : {"BDAY", "ANNIVERSARY", "x-anniversary"}) {
      manyDates += std::string(name) + ":2001-03-" + (day < 10 ? "0" : "") + std::to_string(day) + "\r\n";
    }
  }
  // No results are written down for these cards; the two readers only have to agree. The inputs
  // are chosen for where they could part: an empty FN after N, bytes that are not UTF-8, a label
  // without a group, a name of 3000 characters, a card inside a card, and a last card that breaks
  // off within its date with no END line.
  const std::string cards[] = {
      Card("N:Meier;Eva;;;\r\nbday:--0517\r\n"),
      Card("n:Meier;Eva\r\nN:Other;Name\r\nFn:\r\nBDAY:19800517\r\n"),
      Card("FN:Fran\xE7ois \x80\r\nBDAY:1980-05-17T10:00:00Z\r\n"),
      Card("FN:J\xC3\xBCrgen\\, \x01 M\xC3\xBCller  \r\nFN:Zweiter\r\nBday:17.05.1980\r\n"),
      Card("FN:Eva\r\nBDAY:0000\r\nBDAY:1604-05-17\r\nX-ABDATE:2005-06-12\r\nX-MS-ANNIVERSARY:x\r\n"),
      Card("FN:Eva\r\nitem1.X-ABDATE:2005-06-12\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
           "X-ABDATE:2006-07-13\r\nX-ABLabel:_$!<Anniversary>!$_\r\n"),
      Card("FN:Eva\r\nBDAY:\xFF\xFE--0517\r\nX-EVOLUTION-ANNIVERSARY:--0229\r\n"),
      Card("FN:Eva\r\n" + manyDates),
      Card("FN:" + std::string(3000, 'x') + "\r\nBDAY:--0101\r\n"),
      "BEGIN:VCARD\nFN:Aussen\nBEGIN:VCARD\nFN:Innen\nBDAY:1960-06-06\nEND:VCARD\nBDAY:1961-01-06\nEND:VCARD\n",
      "BEGIN:VCARD\nFN:Cut off\nBDAY:1970-04-0",
  };
  for (const std::string& card : cards) {
    // The trace shows only the start of the card, because some of them run to thousands of
    // characters.
    SCOPED_TRACE(card.substr(0, 60));
    ExpectSameAsSplittingEveryLine(card);
  }
}

TEST(ContactsFromVcard, UnreadDateNamesItsLine) {
  struct Case {
    const char* line;
    const char* shown;
  };
  // The empty fields at the end of an Android line are dropped from the shown text, so "Juni;1" is
  // all that remains. Quoted-printable is decoded first: =4D=C3=A4rz is shown as März and =30 as
  // 0.
  const Case cases[] = {
      {"BDAY:0000", "BDAY:0000"},
      // Android's kind of data is left out, its fields shown as text.
      {"X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;Juni;1;;;;;;;;;;;;;", "X-ANDROID-CUSTOM:\u2026;Juni;1"},
      {"X-ANDROID-CUSTOM;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:vnd.android.cursor.item/contact_event;=4D=C3=A4rz;"
       "=30;=48=6F=63=68=7A=65=69=74;;;;;;;;;;;;",
       "X-ANDROID-CUSTOM:\u2026;M\xC3\xA4rz;0;Hochzeit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<Contact> contacts = ContactsFromVcard(Card("FN:Eva\r\n" + std::string(c.line) + "\r\n"));
    ASSERT_EQ(contacts.size(), 1U);
    ASSERT_EQ(contacts[0].unreadDates.size(), 1U);
    EXPECT_EQ(contacts[0].unreadDates[0].line, 4U);
    EXPECT_EQ(contacts[0].unreadDates[0].shown, c.shown);
  }
}

TEST(ContactsFromVcard, ACardInsideAnotherIsNoCard) {
  // Eva's agent is a single line whose breaks are the two characters \n, so its BEGIN and END do
  // not stand on lines of their own. Otto's agent is a real nested card: its END closes only the
  // inner card, and the BDAY line after it still belongs to Otto.
  const std::string bytes =
      Card("FN:Eva\r\nAGENT:BEGIN:VCARD\\nFN:Assistent\\nBDAY:1970-01-01\\nEND:VCARD\r\nBDAY:1980-05-17\r\n") +
      // vCard 2.1 writes the agent's card as lines of its own.
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Otto\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agentin\r\nBDAY:19700101\r\nEND:VCARD\r\n"
      "BDAY:19600202\r\nEND:VCARD\r\n";
  const std::vector<Contact> contacts = ContactsFromVcard(bytes);
  ASSERT_EQ(contacts.size(), 2U);
  EXPECT_EQ(contacts[0].name, "Eva");
  EXPECT_EQ(contacts[0].birthday, (ContactDate{17, 5, 1980}));
  EXPECT_EQ(contacts[1].name, "Otto");
  // The inner card's 1 January 1970 comes first in the bytes, so taking its lines for Otto's would
  // show here as the wrong birthday.
  EXPECT_EQ(contacts[1].birthday, (ContactDate{2, 2, 1960}));
}

TEST(ContactsFromVcard, SeveralCardsAndLinesOutsideCards) {
  // A line before the first card and an empty line between two cards must neither make a contact
  // nor disturb the cards around them. Card B has no date and is still returned, which lets the
  // summary count cards without one.
  const std::string bytes =
      "junk:1\r\n" + Card("FN:A\r\nBDAY:--0101\r\n") + "\r\n" + Card("FN:B\r\n") + Card("FN:C\r\nbday:2001-12-31\r\n");
  const std::vector<Contact> contacts = ContactsFromVcard(bytes);
  ASSERT_EQ(contacts.size(), 3U);
  EXPECT_EQ(contacts[0].birthday, (ContactDate{1, 1, 0}));
  EXPECT_FALSE(contacts[1].birthday);
  EXPECT_EQ(contacts[2].birthday, (ContactDate{31, 12, 2001}));
}

TEST(IsReadPropertyName, TheNamesOfNamesAndDatesInAnyCaseAndNoOthers) {
  struct Case {
    const char* name;
    bool read;
  };
  // Several refused names have the length of an accepted one, so length alone cannot decide: EMAIL
  // and PHOTO are as long as BEGIN, TEL and ORG as END, X-ABDATES as X-ABLABEL, and B as N. The
  // empty name must be refused too.
  const Case cases[] = {
      {"BEGIN", true},
      {"end", true},
      {"Fn", true},
      {"n", true},
      {"bday", true},
      {"X-ABDate", true},
      {"X-ABLABEL", true},
      {"anniversary", true},
      {"X-ANNIVERSARY", true},
      {"X-EVOLUTION-ANNIVERSARY", true},
      {"X-MS-ANNIVERSARY", true},
      {"X-KADDRESSBOOK-X-Anniversary", true},
      // Names of the same lengths, and the many an export holds.
      {"EMAIL", false},
      {"TEL", false},
      {"PHOTO", false},
      {"VERSION", false},
      {"ORG", false},
      {"X-ABDATES", false},
      {"X-KADDRESSBOOK-X-ANNIVERSARIES", false},
      {"", false},
      {"B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReadPropertyName(c.name), c.read);
  }
}

}  // namespace
}  // namespace tagesblick
