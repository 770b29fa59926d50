// What an import adds to a list, and how it sums up each file.
#include "contacts/contact_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entries/list_file.h"
#include "keeping/list_order.h"
#include "keeping/list_pieces.h"
#include "support/vcard_card.h"

namespace tagesblick {
namespace {

using testing::Card;

// Stands in for the current year in AddContact and YearForList. Expected texts depend on it: "Jahr
// 2026 liegt in der Zukunft" is the answer for kYear + 1, so raising this number means changing
// those literals as well.
constexpr int kYear = 2025;

// Feeds the parsed contacts to AddContact one by one, in the order of their cards, which is the
// order PlanImport meets them in. Moving out of the vector is fine because the loop holds its only
// copy, and nothing reads it after the loop.
ContactSource SourceOf(const std::string& name, const std::string& vcard) {
  ContactSource source;
  source.name = name;
  for (Contact& contact : ContactsFromVcard(vcard)) AddContact(source, std::move(contact), kYear);
  return source;
}

// Duplicates are looked for within a file and across files. The first file brings Eva's birthday,
// her anniversary and 3M Firma as new lines, and its second Eva card repeats the birthday. The
// second file brings only Otto, since its Eva falls on a day and text the first file has already
// added.
TEST(PlanImport, NewLinesInDateOrderAndEachOnce) {
  const std::vector<ContactSource> sources = {
      SourceOf("a.vcf", Card("FN:Eva\r\nBDAY:1980-05-17\r\nANNIVERSARY:2005-06-12\r\n") +
                            Card("FN:3M Firma\r\nBDAY:--0105\r\n") + Card("FN:Eva\r\nBDAY:1980-05-17\r\n")),
      SourceOf("b.vcf", Card("FN:Eva\r\nBDAY:--0517\r\n") + Card("FN:Otto\r\nBDAY:1960-05-17\r\n")),
  };
  const ImportPlan plan = PlanImport("", sources);
  EXPECT_EQ(plan.encoding, ListEncoding::kUtf8);
  // Order goes by month and day, not by year, so Eva (1980) stays before Otto (1960), as their
  // cards came. "3M Firma" has no year, but is written with 0000 because its leading 3 would
  // otherwise be read as one.
  const std::vector<std::string> lines = {"05.01.0000 3M Firma", "17.05.1980 Eva", "17.05.1960 Otto",
                                          "12.06.2005 Jahrestag Eva"};
  EXPECT_EQ(plan.newLines, lines);
  ASSERT_EQ(plan.outcomes.size(), 2U);
  EXPECT_EQ(plan.outcomes[0].added, 3U);
  EXPECT_EQ(plan.outcomes[0].alreadyThere, 1U);
  EXPECT_EQ(plan.outcomes[1].added, 1U);
  EXPECT_EQ(plan.outcomes[1].alreadyThere, 1U);  // the same day and text, without the year
}

// Compares two ways to the same sort key: reading the finished line back, and taking the date the
// plan keeps beside it. If they differed for some text or day, a merge that relies on the dates
// would put that line in another place than one that reads the lines.
TEST(PlanImport, DatesOfNewLinesGiveTheMergeTheirPlaces) {
  // Every day of a leap year, with and without a year, with texts whose first
  // characters could read as a year: each new line's date gives the order
  // the list reader gives the line, so the merge need not read it again.
  std::string cards;
  // All months run to 31, so impossible dates such as 31.02. are offered too. Even days carry the
  // year 1990 and odd days none; 29 is odd, so 29.02. comes without a year and does not clash with
  // 1990, which is no leap year.
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      for (const char* name : {"Eva", "3M Firma", "&H10", "1. FC", "+7"}) {
        char bday[32];
        std::snprintf(bday, sizeof bday, "BDAY:%s%02d%02d\r\n", day % 2 == 0 ? "1990" : "--", month, day);
        cards += Card(std::string("FN:") + name + "\r\n" + bday);
      }
    }
  }
  const std::vector<ContactSource> sources = {SourceOf("a.vcf", cards)};
  // The list mixes a comment line, ordinary days, the leap day and a line with day 99, so the
  // merge at the end has to place new lines around each of these kinds. None of its texts is a
  // name from the cards, so it takes no new line away as already there.
  const std::string list = "; Kopf\n01.01. Neujahr\n29.02. Schalttag\n24.12. Heiligabend\n99.12. Ende\n";
  const ImportPlan plan = PlanImport(list, sources);
  // The two vectors belong together by index. The loop below reads both at i, so a shorter
  // newLineDates has to stop the test here.
  ASSERT_EQ(plan.newLineDates.size(), plan.newLines.size());
  // Five names on 366 days make 1830 possible lines. The floor of 1464 keeps the loop from passing
  // on a plan that holds few lines or none.
  ASSERT_GT(plan.newLines.size(), 366U * 4);
  for (std::size_t i = 0; i < plan.newLines.size(); ++i) {
    SCOPED_TRACE(plan.newLines[i]);
    // New lines carry no line end of their own, so one is added to make each a complete list of a
    // single line for the reader.
    ListFile file = ListFileFromBytes(plan.newLines[i] + "\n");
    ListLine line;
    ASSERT_TRUE(ReadListLine(file, line));
    const LineOrder read = LineOrderOf(line);
    // OrderOfDate takes the month first and then the day, the reverse of how ContactDate is
    // filled. Both orders must be dated before their keys are compared, or equal keys would say
    // nothing about the date.
    const LineOrder byDate = OrderOfDate(plan.newLineDates[i].month, plan.newLineDates[i].dayOfMonth);
    ASSERT_TRUE(read.dated);
    ASSERT_TRUE(byDate.dated);
    EXPECT_EQ(byDate.key, read.key);
  }
  // The overload given the dates must produce the same bytes as the one that gets only the lines.
  EXPECT_EQ(MergedListBytes(list, plan.newLines, plan.newLineDates), MergedListBytes(list, plan.newLines));
}

TEST(PlanImport, ThousandsOnOneDateEachOnceInTheirOrder) {
  // Many entries of one date, each name three times, some already in the
  // list; names alike in their first 40 characters count as the same.
  std::string cards;
  std::vector<std::string> expected;
  const std::string longName(40, 'x');
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1500; ++i) {
      // For i = 7, 507 and 1007 the name is forty x and then the round's digit, so these names
      // differ only in their 41st character. Over three rounds that makes nine cards that count as
      // one entry, and the line kept is the first, ending in 0.
      const std::string name = i % 500 == 7 ? longName + std::to_string(round) : "Name " + std::to_string(i);
      cards += Card("FN:" + name + "\r\nBDAY:--0304\r\n");
      const bool inList = i % 100 == 3;
      // Only the first round adds lines. Of its 1500 names, 15 are already in the list (3, 103,
      // ... 1403) and two repeat the long name of i = 7, which leaves 1483 lines for 04.03.
      if (round == 0 && !inList && (i % 500 != 7 || i == 7)) expected.push_back("04.03. " + name);
    }
    // These cards come between the rounds, so the 05.03. entries arrive in the middle of the
    // 04.03. ones and must still end up after all of them.
    cards += Card("FN:Anderer Tag " + std::to_string(round) + "\r\nBDAY:--0305\r\n");
  }
  for (int round = 0; round < 3; ++round) expected.push_back("05.03. Anderer Tag " + std::to_string(round));
  std::string list;
  for (int i = 3; i < 1500; i += 100) list += "04.03. Name " + std::to_string(i) + "\n";
  const ImportPlan plan = PlanImport(list, {SourceOf("a.vcf", cards)});
  EXPECT_EQ(plan.newLines, expected);
  ASSERT_EQ(plan.outcomes.size(), 1U);
  EXPECT_EQ(plan.outcomes[0].added, expected.size());
  // The cards hold 3 * 1500 + 3 = 4503 dates. 1483 + 3 = 1486 of them are added, and the other
  // 3017 must be counted as already there, whether they repeat a list line or an earlier card.
  EXPECT_EQ(plan.outcomes[0].alreadyThere, 3 * 1500 + 3 - expected.size());
}

TEST(PlanImport, AlreadyThereWhicheverEncodingHoldsTheText) {
  const ContactSource source = SourceOf("k.vcf", Card("FN:J\xC3\xBCrgen\r\nBDAY:1958-01-03\r\n") +
                                                     Card("FN:J\xC3\xBCrgen\r\nBDAY:1958-01-04\r\n") +
                                                     Card("FN:Ren\xC3\xA9\r\nBDAY:1970-02-01\r\n"));
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> newLines;
  };
  // The cards are in UTF-8 while the first list is in code page 437, so \x81 there has to match
  // \xC3\xBC, and the new lines must come out in the list's encoding: \x82 for the last letter of
  // René. The second list has no year for Jürgen, which still matches 03.01.1958. In the third,
  // the same name on 02.01. matches nothing, so all three are new.
  const Case cases[] = {
      {"code page 437", "03.01.1958 J\x81rgen\r\n99.12.\r\n", {"04.01.1958 J\x81rgen", "01.02.1970 Ren\x82"}},
      {"UTF-8", "03.01. J\xC3\xBCrgen\n", {"04.01.1958 J\xC3\xBCrgen", "01.02.1970 Ren\xC3\xA9"}},
      {"another day is no match",
       "02.01.1958 J\xC3\xBCrgen\n",
       {"03.01.1958 J\xC3\xBCrgen", "04.01.1958 J\xC3\xBCrgen", "01.02.1970 Ren\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPlan plan = PlanImport(c.list, {source});
    EXPECT_EQ(plan.newLines, c.newLines);
  }
}

TEST(PlanImport, NameCodePage437CannotHoldIsNotAdded) {
  const ContactSource source =
      SourceOf("k.vcf", Card("FN:\xC5\x81ucja\r\nBDAY:1990-03-04\r\n") + Card("FN:Ute\r\nBDAY:1990-03-05\r\n"));
  // A lone \x81 cannot be UTF-8, which is what makes this list read as code page 437.
  const ImportPlan plan = PlanImport("01.01. Neujahr \x81\r\n", {source});
  EXPECT_EQ(plan.encoding, ListEncoding::kCodePage437);
  EXPECT_EQ(plan.newLines, std::vector<std::string>{"05.03.1990 Ute"});
  // Named at its FN line, as an unread date is at its own; once at BEGIN.
  EXPECT_EQ(ImportSummary(source, plan.outcomes[0]),
            "k.vcf: 2 Kontakte, 1 Eintrag \u00fcbernommen, 0 schon vorhanden, 1 nicht in Codepage 437 darstellbar "
            "(Zeile 3: \u0141ucja)\n");
}

// What the summary says of the list itself: nothing for a list that takes
// every name in its encoding, the command for a code page 437 list that
// could not take one, and for a mixed list which encoding the new lines
// are in, when there are any.
TEST(ListEncodingNotes, SaidOnlyWhereTheListsEncodingMatters) {
  // Three lines hold a code page 437 byte and one holds a UTF-8 pair; the note's "3 Zeilen" and "1
  // Zeile" are these counts.
  const std::string mixedList =
      "01.01.1950 J\x81rgen\r\n02.01.1950 K\x84the\r\n03.01.1950 \x94mer\r\n04.01.1950 Zo\xC3\xAB\r\n";
  struct Case {
    const char* name;
    std::string list;
    std::string cards;
    bool refused;
    std::string notes;
  };
  // For the mixed list the note depends on the plan as well: Jürgen on 01.01.1950 is already
  // there, so no line is new and nothing is said. A Windows-1252 list is refused and gets no note.
  // Its literal is split after \xE4 because the f and e that follow would be read as more hex
  // digits.
  const Case cases[] = {
      {"UTF-8, every name held", "01.01. Neujahr \xC3\xBC\r\n", Card("FN:\xC5\x81ucja\r\nBDAY:1990-03-04\r\n"), false,
       ""},
      {"code page 437, every name held", "01.01. Neujahr \x81\r\n", Card("FN:Ute\r\nBDAY:1990-03-05\r\n"), false, ""},
      {"code page 437, a name not held", "01.01. Neujahr \x81\r\n", Card("FN:\xC5\x81ucja\r\nBDAY:1990-03-04\r\n"),
       false,
       "geb.kal ist in Codepage 437 geschrieben; in UTF-8 umgeschrieben nimmt die Liste jeden Namen auf: iconv -f "
       "cp437 -t utf-8 geb.kal > geb.kal.utf8 && mv geb.kal.utf8 geb.kal\n"},
      {"mixed, a new line", mixedList, Card("FN:Ute\r\nBDAY:1990-03-05\r\n"), false,
       "geb.kal mischt Codepage 437 (3 Zeilen) und UTF-8 (1 Zeile); die neuen Eintr\u00e4ge stehen in Codepage 437\n"},
      {"mixed, nothing new", mixedList, Card("FN:J\xC3\xBCrgen\r\nBDAY:1950-01-01\r\n"), false, ""},
      {"Windows-1252",
       "20.06.1970 K\xE4the Sch\xE4"
       "fer\r\n21.06.1970 Gro\xDF\r\n",
       Card("FN:Ute\r\nBDAY:1990-03-05\r\n"), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPlan plan = PlanImport(c.list, {SourceOf("k.vcf", c.cards)});
    EXPECT_EQ(RefusesList(plan), c.refused);
    EXPECT_EQ(ListEncodingNotes(plan, "geb.kal"), c.notes);
  }
}

TEST(ImportSummary, NamesAtMostTenLines) {
  std::string cards = Card("FN:Ada\r\nBDAY:1815-12-10\r\n") + Card("BDAY:1990-01-01\r\n");
  for (int i = 0; i < 12; ++i) cards += Card("FN:X" + std::to_string(i) + "\r\nBDAY:0000\r\n");
  const ContactSource source = SourceOf("kontakte.vcf", cards);
  const ImportPlan plan = PlanImport("", {source});
  std::string expected =
      "kontakte.vcf: 14 Kontakte, 1 Eintrag \u00fcbernommen, 0 schon vorhanden, 12 ohne lesbares Datum (";
  for (int i = 0; i < 10; ++i) expected += (i > 0 ? "; Zeile " : "Zeile ") + std::to_string(13 + 5 * i) + ": BDAY:0000";
  expected += "; \u2026 und 2 weitere), 1 ohne Namen (Zeile 6)\n";
  EXPECT_EQ(ImportSummary(source, plan.outcomes[0]), expected);
}

TEST(YearForList, YearsTheListingShowsAnAgeForAndNoOthers) {
  struct Case {
    int year;
    int listed;
    const char* why;
  };
  // Both bounds belong to the years kept: 1000 and kYear pass, 999 and kYear + 1 become 0 with a
  // reason. A year of 0 means none was given, so it stays 0 without a reason.
  const Case cases[] = {
      {0, 0, ""},
      {1958, 1958, ""},
      {1000, 1000, ""},
      {kYear, kYear, ""},
      {kYear + 1, 0, "Jahr 2026 liegt in der Zukunft, ohne Jahr \u00fcbernommen"},
      {2030, 0, "Jahr 2030 liegt in der Zukunft, ohne Jahr \u00fcbernommen"},
      {999, 0, "Jahr 999 liegt vor 1000, ohne Jahr \u00fcbernommen"},
      {1, 0, "Jahr 1 liegt vor 1000, ohne Jahr \u00fcbernommen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    // Declared anew for each case, so that a reason left by the case before cannot pass for this
    // one's.
    std::string why;
    EXPECT_EQ(YearForList(c.year, kYear, why), c.listed);
    EXPECT_EQ(why, c.why);
  }
}

// Every date of a card comes in or is named, and cards without any date are
// counted: a phone's export with its events, a second birthday, years the
// listing cannot show, and cards that hold no date at all.
TEST(ImportSummary, CountsCardsWithoutDatesAndNamesEachDateNotTakenAsItCame) {
  // Seven dates are offered and each is accounted for: five become lines, BDAY:0000 is unread and
  // Eva's second birthday is passed over. The years 2030 and 1 cost their entries only the year,
  // so those two count as added and are named as well. "2 ohne Datum" are Pizzeria Roma and Firma;
  // Kaputt is not among them, because it has a date line, though an unreadable one.
  const std::string cards = Card("FN:Zukunftskind\r\nBDAY:2030-01-01\r\n") + Card("FN:Urahn\r\nBDAY:0001-01-17\r\n") +
                            Card(
                                "FN:Eva\r\nBDAY:1980-05-17\r\nBDAY:1981-06-18\r\n"
                                "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2005-06-18;1;;;;;;;;;;;;;\r\n"
                                "item1.X-ABDATE:2012-05-05\r\nitem1.X-ABLabel:Kennenlerntag\r\n") +
                            Card("FN:Pizzeria Roma\r\nTEL:030 5550123\r\n") + Card("FN:Kaputt\r\nBDAY:0000\r\n") +
                            Card("FN:Firma\r\n");
  const ContactSource source = SourceOf("kontakte.vcf", cards);
  const ImportPlan plan = PlanImport("", {source});
  const std::vector<std::string> lines = {"01.01. Zukunftskind", "17.01. Urahn", "05.05.2012 Kennenlerntag Eva",
                                          "17.05.1980 Eva", "18.06.2005 Jahrestag Eva"};
  EXPECT_EQ(plan.newLines, lines);
  EXPECT_EQ(ImportSummary(source, plan.outcomes[0]),
            "kontakte.vcf: 6 Kontakte, 2 ohne Datum, 5 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden, 1 ohne "
            "lesbares Datum (Zeile 28: BDAY:0000), 1 Datum \u00fcbergangen (Zeile 15: BDAY:1981-06-18, schon "
            "Geburtstag am 17.05.1980), 2 mit unm\u00f6glichem Jahr (Zeile 4: Jahr 2030 liegt in der Zukunft, ohne "
            "Jahr \u00fcbernommen; Zeile 9: Jahr 1 liegt vor 1000, ohne Jahr \u00fcbernommen)\n");
}

}  // namespace
}  // namespace tagesblick
