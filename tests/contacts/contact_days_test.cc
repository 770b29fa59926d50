// The contacts' dates in the listing: their order, the days they are shown
// on, and their pieces beside the list's entries of the day.
#include "contacts/contact_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tagesblick {
namespace {

// A year of 0 stands for a date whose year is not known; such an entry is shown without an age.
// `line` is the line in the contact's file and matters only where a test reports it.
ContactEntry Entry(int day, int month, int year, std::string text, std::uint32_t line = 1) {
  ContactEntry entry;
  entry.day = static_cast<std::uint8_t>(day);
  entry.month = static_cast<std::uint8_t>(month);
  entry.year = static_cast<std::int16_t>(year);
  entry.line = line;
  entry.text = std::move(text);
  return entry;
}

ContactSource Source(std::string name, std::vector<ContactEntry> entries) {
  ContactSource source;
  source.name = std::move(name);
  source.entries = std::move(entries);
  return source;
}

// All sources are added before the one sort, because equal dates from different files can be
// merged only when they are all there. ContactDaysOn is given dates prepared this way.
ContactDates Sorted(std::vector<ContactSource> sources) {
  ContactDates dates;
  for (ContactSource& source : sources) AddContactDates(dates, source);
  SortContactDates(dates);
  return dates;
}

// `file` is an index into `files`, so the name after the @ also shows which of two equal entries
// was kept.
std::vector<std::string> Texts(const ContactDates& dates) {
  std::vector<std::string> texts;
  for (const ContactDay& date : dates.dates) texts.push_back(date.text + "@" + dates.files[date.file]);
  return texts;
}

TEST(SortContactDates, ByDateThenTextThenFileWhateverTheOrderRead) {
  const auto sources = [](bool reversed) {
    // The years differ on purpose: 1990, 0 and 1975 on 2 May still come out as Anna, Jahrestag
    // Zoe, Zoe, so the text decides and not the year.
    std::vector<ContactSource> read{
        Source("k/b.vcf", {Entry(2, 5, 1980, "Zoe"), Entry(2, 5, 0, "Jahrestag Zoe")}),
        Source("k/a.vcf", {Entry(2, 5, 1975, "Zoe"), Entry(1, 5, 0, "Max")}),
        Source("k/c.vcf", {Entry(2, 5, 1990, "Anna")}),
    };
    if (reversed) std::reverse(read.begin(), read.end());
    return read;
  };
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const ContactDates dates = Sorted(sources(reversed));
    // "Zoe" of k/b.vcf is the same date and text as that of k/a.vcf: once,
    // from the first file by name.
    EXPECT_EQ(Texts(dates),
              (std::vector<std::string>{"Max@k/a.vcf", "Anna@k/c.vcf", "Jahrestag Zoe@k/b.vcf", "Zoe@k/a.vcf"}));
    // 1975 is the year in k/a.vcf, 1980 the one in k/b.vcf: the entry kept brings its own year
    // along with its file name.
    EXPECT_EQ(dates.dates.back().year, 1975);
  }
}

TEST(SortContactDates, SameFirstFortyCharactersOnce) {
  const std::string forty(40, 'x');
  // The first two differ only in character 41 and count as one; the third has the same beginning
  // but another day and stays. The text kept still has all 41 characters, as it is cut only when
  // the line is written.
  const ContactDates dates = Sorted(
      {Source("a.vcf", {Entry(1, 5, 0, forty + "1"), Entry(1, 5, 0, forty + "2"), Entry(2, 5, 0, forty + "3")})});
  ASSERT_EQ(dates.dates.size(), 2U);
  EXPECT_EQ(dates.dates[0].text, forty + "1");
  EXPECT_EQ(dates.dates[1].text, forty + "3");
}

// The walk over a year: 29 February on 1 March in a common year, beside the
// 1 March dates, ordered by text.
TEST(ContactDaysOn, LeapDayOnFirstOfMarchInCommonYears) {
  const ContactDates dates = Sorted(
      {Source("a.vcf", {Entry(28, 2, 0, "Ende Februar"), Entry(29, 2, 1996, "Zora"), Entry(1, 3, 1970, "Bert")})});
  for (const Int16 year : {Int16{2025}, Int16{2024}}) {
    SCOPED_TRACE(year);
    // One position is carried through the whole run of days, so it starts at 0 for each year and
    // the days are asked for in rising order.
    std::size_t next = 0;
    std::string shown;
    // Days 59 to 61 are 28 February, 1 March and 2 March in 2025, but 28 February, 29 February and
    // 1 March in 2024.
    for (Int16 day = 59; day <= 61; ++day) {
      ColouredText line = "|";
      AppendContactPieces(ContactDaysOn(dates, next, year, day), year, {}, ListEncoding::kUtf8, line);
      shown += line;
    }
    // The ages are the listed year less the birth year: 2025 - 1970 = 55 for Bert, 2024 - 1996 =
    // 28 for Zora. Each piece ends in a blank, and the bar marks where a day's line begins.
    EXPECT_EQ(shown, year == 2025 ? "|Ende Februar |Bert 55 Zora 29 |" : "|Ende Februar |Zora 28 |Bert 54 ");
  }
}

// The same text from 29 February and from 1 March meets in common years
// only: once, from the first file by name.
TEST(ContactDaysOn, SameTextOnFirstOfMarchOnceByFileName) {
  // Sorting cannot merge these two, since their dates differ; they meet only when the day is put
  // together.
  const ContactDates dates =
      Sorted({Source("k/b.vcf", {Entry(29, 2, 1990, "Anna")}), Source("k/a.vcf", {Entry(1, 3, 1980, "Anna")})});
  for (const Int16 year : {Int16{2025}, Int16{2024}}) {
    SCOPED_TRACE(year);
    std::size_t next = 0;
    std::string shown;
    for (Int16 day = 60; day <= 61; ++day) {
      ColouredText line = "|";
      AppendContactPieces(ContactDaysOn(dates, next, year, day), year, {}, ListEncoding::kUtf8, line);
      shown += line;
    }
    // In 2025 the 45 comes from 1980 in k/a.vcf; the entry of k/b.vcf would have given 35. In 2024
    // each has its own day, with 34 and 44.
    EXPECT_EQ(shown, year == 2025 ? "|Anna 45 |" : "|Anna 34 |Anna 44 ");
  }
}

// A day's line after the list's entries: the list's pieces as they stand in
// `line`, and the contacts of the day.
struct PiecesCase {
  const char* what;
  std::vector<std::pair<std::string, Int16>> list;  // text and year field of the list's pieces
  std::vector<ContactEntry> contacts;
  ListEncoding encoding;
  std::string expected;  // the line after the colour
};

TEST(AppendContactPieces, AfterTheListsEntriesEachTextOnce) {
  const std::string longName = "Maximilian Alexander von und zu Hohenstein-Waldburg";
  // A contact whose text the list already has changes that piece where it stands instead of adding
  // another. With Anna 1981 before Ostern, the line holds "Anna 43 Ostern " and the contact of
  // 1980 turns the 43 into 44, leaving Ostern behind it. Texts are compared as characters, so the
  // byte 0x81 in code page 437 equals the UTF-8 form of the same letter.
  const PiecesCase cases[] = {
      {"after the list, by text",
       {{"Ostern", 0}},
       {Entry(10, 4, 1980, "Zoe"), Entry(10, 4, 0, "Anna")},
       ListEncoding::kUtf8,
       "Ostern Anna Zoe 44 "},
      {"the list's entry once", {{"Anna", 1980}}, {Entry(10, 4, 1980, "Anna")}, ListEncoding::kUtf8, "Anna 44 "},
      {"the contact's year where only the year differs",
       {{"Anna", 1981}, {"Ostern", 0}},
       {Entry(10, 4, 1980, "Anna")},
       ListEncoding::kUtf8,
       "Anna 44 Ostern "},
      {"a year the list lacks", {{"Anna", 0}}, {Entry(10, 4, 1980, "Anna")}, ListEncoding::kUtf8, "Anna 44 "},
      {"no year known keeps the list's", {{"Anna", 1981}}, {Entry(10, 4, 0, "Anna")}, ListEncoding::kUtf8, "Anna 43 "},
      {"no negative age, the year 0 of the listed year",
       {},
       {Entry(10, 4, 2030, "Zukunft"), Entry(10, 4, 2024, "Neu")},
       ListEncoding::kUtf8,
       "Neu 0 Zukunft "},
      {"the text cut at 40 characters",
       {},
       {Entry(10, 4, 1950, longName)},
       ListEncoding::kUtf8,
       longName.substr(0, 40) + " 74 "},
      {"the same as a code page 437 entry, as characters",
       {{"J\x81rgen", 1958}},
       {Entry(10, 4, 1958, "J\u00fcrgen")},
       ListEncoding::kCodePage437,
       "J\x81rgen 66 "},
      {"written in code page 437 where it holds the name",
       {},
       {Entry(10, 4, 0, "J\u00fcrgen")},
       ListEncoding::kCodePage437,
       "J\x81rgen "},
      {"else in UTF-8", {}, {Entry(10, 4, 0, "\u0141ukasz")}, ListEncoding::kCodePage437, "\u0141ukasz "},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.what);
    ColouredText line(kEntriesColour);
    std::vector<EntryPiece> pieces;
    for (const auto& [text, birthYear] : c.list) {
      EntryPiece piece;
      // The offsets count from the start of `line`, colour included. For "Anna 43 " the text spans
      // 4 bytes and the whole piece 8, because `end` lies after the age and the blank; an age can
      // thus be replaced without touching the text.
      piece.textBegin = line.size();
      line += text;
      piece.textEnd = line.size();
      // The same rule the contacts follow: year 0 and years after 2024 give no age, and 2024
      // itself gives 0.
      if (birthYear > 0 && birthYear <= 2024) line += " " + std::to_string(2024 - birthYear);
      line += ' ';
      piece.end = line.size();
      piece.birthYear = birthYear;
      pieces.push_back(piece);
    }
    const ContactDates dates = Sorted({Source("k.vcf", c.contacts)});
    std::size_t next = 0;
    // Day 101 of 2024 is 10 April, the date of all contacts in the table: 31 + 29 + 31 + 10.
    AppendContactPieces(ContactDaysOn(dates, next, 2024, 101), 2024, pieces, c.encoding, line);
    EXPECT_EQ(line, std::string(kEntriesColour) + c.expected);
  }
}

TEST(ListLinesWithOtherYears, NamesTheListsLine) {
  const ContactDates dates = Sorted(
      {Source("k/anna.vcf", {Entry(10, 4, 1980, "Anna", 3), Entry(11, 4, 1970, "Bert"), Entry(12, 4, 0, "Cem")})});
  const std::vector<YearDiffers> found =
      ListLinesWithOtherYears(dates, ";Liste\r\n10.04.1981 Anna\r\n11.04.1970 Bert\r\n12.04.1999 Cem\r\n99.12.\r\n");
  ASSERT_EQ(found.size(), 1U) << "the same year, and a contact without one, are no hint";
  EXPECT_EQ(found[0].listLine, 2U);
  EXPECT_EQ(found[0].listYear, 1981);
  EXPECT_EQ(found[0].contact->year, 1980);
  // The line in the contact's file, as given to Entry, not the one in the list.
  EXPECT_EQ(found[0].contact->line, 3U);
}

}  // namespace
}  // namespace tagesblick
