// Cards written by a writer that no one here wrote: Debian's python3-vobject
// (vCard 3.0), from a table of names and dates, read as the table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contacts/contact_import.h"
#include "contacts/vcard_cards.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::RunCommand;
using testing::TempFolder;

// Reads the table (one card a line: name, property, value, ... separated by
// tabs) and writes every card with vobject, a photo included.
constexpr char kWriter[] = R"(
import sys, vobject
out = open(sys.argv[2], 'w', encoding='utf-8', newline='')
for row in open(sys.argv[1], encoding='utf-8').read().split('\n'):
    if not row:
        continue
    fields = row.split('\t')
    card = vobject.vCard()
    card.add('fn').value = fields[0]
    family, _, given = fields[0].partition(' ')
    card.add('n').value = vobject.vcard.Name(family=given, given=family)
    for name, value in zip(fields[1::2], fields[2::2]):
        group, _, name = name.rpartition('.')
        prop = card.add(name)
        prop.value = value
        if group:
            prop.group = group
    photo = card.add('photo')
    photo.encoding_param = 'b'
    photo.type_param = 'JPEG'
    photo.value = bytes(range(256)) * 8
    out.write(card.serialize())
)";

// One row of the table, used twice: name and properties go to the Python writer, while lines holds
// what must come back after the import. An empty lines means that the card has no usable date but
// still counts as a contact.
struct Card {
  // The writer splits it at the first blank into family and given name for N, but puts it whole
  // into FN. The expected lines carry the FN spelling.
  std::string name;
  // Must have an even number of entries, because the writer pairs them up. A group such as
  // "item1." before the name is taken off and set on the property.
  std::vector<std::string> properties;  // name, value, name, value ...
  std::vector<std::string> lines;       // what the import adds to a new list
};

TEST(VobjectCards, ImportedAsTheTableSays) {
  // Commas, semicolons and characters outside ASCII show whether the writer's escaping is undone,
  // and the long name whether its folds are. Dates without a year come out as "01.03." for Eva
  // Meier but with the year 0000 for "3M Firma" and "&Habib". A card with two dates gives two
  // lines, the second marked "Jahrestag".
  const std::vector<Card> cards = {
      {"Hans M\xC3\xBCller", {"bday", "1980-05-17"}, {"17.05.1980 Hans M\xC3\xBCller"}},
      {"M\xC3\xBCller, Hans; Jr.", {"bday", "19800518"}, {"18.05.1980 M\xC3\xBCller, Hans; Jr."}},
      {"3M Firma", {"bday", "--0105"}, {"05.01.0000 3M Firma"}},
      {"&Habib", {"bday", "--01-06"}, {"06.01.0000 &Habib"}},
      {"1. FC K\xC3\xB6ln", {"bday", "1948-02-13"}, {"13.02.1948 1. FC K\xC3\xB6ln"}},
      {"Eva Meier",
       {"bday", "1604-03-01", "item1.x-abdate", "2005-06-12", "item1.x-ablabel", "_$!<Anniversary>!$_"},
       {"01.03. Eva Meier", "12.06.2005 Jahrestag Eva Meier"}},
      {"Otto Zeit",
       {"bday", "1996-04-15T201243+04:00", "x-anniversary", "2001-09-01"},
       {"15.04.1996 Otto Zeit", "01.09.2001 Jahrestag Otto Zeit"}},
      {"Ohne Datum", {"bday", "0000"}, {}},
      {"\xC3\x86r\xC3\xB8 \xE2\x82\xAC",
       {"anniversary", "20100704"},
       {"04.07.2010 Jahrestag \xC3\x86r\xC3\xB8 \xE2\x82\xAC"}},
      {"Ein sehr langer Name, der mehr als vierzig Zeichen hat",
       {"bday", "2000-12-31"},
       {"31.12.2000 Ein sehr langer Name, der mehr als vierzig Zeichen hat"}},
  };
  TempFolder folder;
  std::string table;
  for (const Card& card : cards) {
    table += card.name;
    // Tabs and line feeds are the table's only separators, so no name or value may contain one.
    for (const std::string& field : card.properties) table += "\t" + field;
    table += "\n";
  }
  const std::string tablePath = folder.Write("cards.tsv", table);
  const std::string vcardPath = folder.path + "/cards.vcf";
  // With -c, the two paths arrive in the script as sys.argv[1] and sys.argv[2].
  const auto written = RunCommand({"/usr/bin/python3", "-c", kWriter, tablePath, vcardPath}, folder.path);
  // Stops here, since without the written file every later check would fail for a misleading
  // reason.
  ASSERT_EQ(written.exitStatus, 0) << "python3-vobject is needed (apt-get install python3-vobject): " << written.err;

  ContactSource source;
  source.name = "cards.vcf";
  // All cards are gathered in one source, as if they came from a single file.
  for (Contact& contact : ContactsFromVcard(ReadWholeFile(vcardPath))) AddContact(source, std::move(contact), 2025);
  // Counts "Ohne Datum" too, although it adds no line.
  EXPECT_EQ(source.contacts, cards.size());
  // This is the "0000" birthday of "Ohne Datum"; every other date in the table must be readable.
  EXPECT_EQ(source.unreadDates.count, 1U);
  std::vector<std::string> expected;
  for (const Card& card : cards) expected.insert(expected.end(), card.lines.begin(), card.lines.end());
  // Planned against an empty list, so that no line can be left out as already present.
  const ImportPlan plan = PlanImport("", {source});
  std::vector<std::string> added = plan.newLines;
  // Both sides are sorted because the table's order is not what is checked. Duplicates would still
  // show, as the whole vectors are compared.
  std::sort(added.begin(), added.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(added, expected);
}

}  // namespace
}  // namespace tagesblick
