// --vcard as a user runs it: contacts into a new list, shown by the listing
// with their ages, and a second import that changes nothing; every date of
// a phone's export, in every form a desktop writes it; and every list an
// import makes passes the check.
#include "driver/import_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/mode_runs.h"
#include "support/outside_tool.h"
#include "support/process.h"
#include "support/recoded_text.h"

namespace tagesblick {
namespace {

using testing::ExpectSameTrace;
using testing::InProcessTrace;
using testing::kRunFolder;
using testing::ModeTrace;
using testing::ProgramTrace;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::RunTagesblickWritingTo;
using testing::TempFolder;
using testing::ToolMissing;
using testing::Utf16WithMark;
using testing::WithCrLineEnds;

// A phone's export: 2.1 and 3.0 cards, folded, quoted-printable, a photo.
const std::string kExport =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen=20M=C3=BC=\r\nller\r\nBDAY:1958-01-03\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n AAAAAAAAAAAAAAAAAAAAAAAAA\r\n\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:3M Firma\r\nBDAY;VALUE=date:--0705\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva Meier\r\nBDAY:1604-12-24\r\nitem1.X-ABDATE:2005-09-12\r\n"
    "item1.X-ABLabel:_$!<Anniversary>!$_\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Kaputt\r\nBDAY:0000\r\nEND:VCARD\r\n";

// Android's contacts app, vCard 2.1: its events as X-ANDROID-CUSTOM (an
// anniversary, a date of its own label, quoted-printable byte by byte with
// a soft line break, "other" without a year), a nickname in the same
// property, a photo, and a card without any date.
const std::string kAndroidExport =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=57=65=69=C3=9F;=5A=6F=C3=AB;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=5A=6F=C3=AB=20=57=65=69=C3=9F\r\nTEL;CELL:+49 170 1234567\r\n"
    "EMAIL;HOME:zoe.weiss@example.org\r\nBDAY:1990-03-04\r\n"
    "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2010-09-01;1;;;;;;;;;;;;;\r\n"
    "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-05-05;0;Kennenlerntag;;;;;;;;;;;;\r\n"
    "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Zo;1;;;;;;;;;;;;;\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkI\r\n"
    " CQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQ\r\n\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nTEL;HOME:030 1234567\r\n"
    "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;--12-24;2;;;;;;;;;;;;;\r\n"
    "X-ANDROID-CUSTOM;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:vnd.android.cursor.item/contact_event;"
    "=32=30=30=38=2D=30=36=2D=32=31;=30;=53=74=61=6E=64=65=73=61=6D=74=20=4D=C3=BC=6C=6C=65=72=73=74=72=61=C3=\r\n"
    "=9F=65;;;;;;;;;;;;\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Pizzeria Roma;;;\r\nFN:Pizzeria Roma\r\nTEL;WORK:+49 30 5550123\r\n"
    "END:VCARD\r\n";

// Apple's Contacts, vCard 3.0: X-ABDATE labelled as the anniversary, with a
// label of its own and with Apple's "other" label without a year, beside
// other labelled items; and a company's card without any date.
const std::string kAppleExport =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.5//EN\r\nN:Wei\xC3\x9F;Zo\xC3\xAB;;;\r\n"
    "FN:Zo\xC3\xAB Wei\xC3\x9F\r\nORG:Beispiel "
    "GmbH;\r\nEMAIL;type=INTERNET;type=HOME;type=pref:zoe.weiss@example.org\r\n"
    "TEL;type=CELL;type=VOICE;type=pref:+49 170 1234567\r\n"
    "item1.ADR;type=HOME;type=pref:;;Hauptstra\xC3\x9F"
    "e 1;Berlin;;10115;Deutschland\r\nitem1.X-ABADR:de\r\nBDAY:1990-03-04\r\n"
    "item2.X-ABDATE;type=pref:2010-09-01\r\nitem2.X-ABLabel:_$!<Anniversary>!$_\r\n"
    "item3.X-ABDATE:2012-05-05\r\nitem3.X-ABLabel:Kennenlerntag\r\n"
    "item4.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-12-24\r\nitem4.X-ABLabel:_$!<Other>!$_\r\n"
    "X-ABUID:5B1E7B7C-1C2D-4E5F-8A9B-0C1D2E3F4A5B:ABPerson\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.5//EN\r\nN:;;;;\r\nFN:B\xC3\xA4"
    "ckerei Schulz\r\nORG:B\xC3\xA4"
    "ckerei Schulz;\r\nX-ABShowAs:COMPANY\r\nTEL;type=WORK;type=VOICE;type=pref:030 9876543\r\n"
    "X-ABUID:6C2F8C8D-2D3E-5F60-9BAC-1D2E3F4A5B6C:ABPerson\r\nEND:VCARD\r\n";

// Google Contacts, vCard 3.0: Apple's labels, a date without a year.
const std::string kGoogleExport =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xC3\xAB Wei\xC3\x9F\r\nN:Wei\xC3\x9F;Zo\xC3\xAB;;;\r\n"
    "EMAIL;TYPE=INTERNET;TYPE=HOME:zoe.weiss@example.org\r\nTEL;TYPE=CELL:+49 170 1234567\r\nBDAY:1990-03-04\r\n"
    "item1.X-ABDATE:2010-09-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\nitem2.X-ABDATE:--05-05\r\n"
    "item2.X-ABLabel:Kennenlerntag\r\nCATEGORIES:myContacts\r\nEND:VCARD\r\n";

// A fixed day for import and check. It decides which years lie in the future, so without it the
// expected lists would change as time passes.
constexpr const char* kToday = "--datum=02.07.2025";

// The check of a list an import made, on the day the import was made: none
// of its lines is a problem.
void ExpectCheckAccepts(const std::string& folder, const std::string& list) {
  // Three signs have to agree: status 0, no "Problem:" and the words "keine Probleme". Hints are
  // allowed, as they leave the status at 0.
  const auto check = RunTagesblick({"--pruefen", "--datei=" + list, kToday}, folder);
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("Problem:"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("keine Probleme"), std::string::npos) << check.out;
}

// The listing's line of a day in the whole-year listing from 2 July 2025.
std::string DayLine(const std::string& listing, const std::string& date) {
  // Takes the first place where the date appears and widens it to its line: back to just behind
  // the previous line feed, or to the start of the text, and forward to the CR LF, which is left
  // out. A date that is missing gives an empty string, so the comparison fails and nothing throws.
  const std::size_t at = listing.find(date);
  if (at == std::string::npos) return {};
  const std::size_t start = listing.rfind('\n', at);
  const std::size_t end = listing.find("\r\n", at);
  return listing.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(ImportMode, IntoANewListShownWithAgesAndOnceOnly) {
  TempFolder folder;
  folder.Write("kontakte.vcf", kExport);
  // The option forms are mixed on purpose across the two runs: here "--vcard=" with a separate
  // --datei value, in the second run the other way round.
  const auto first = RunTagesblick({"--vcard=kontakte.vcf", "--datei", "geb.kal"}, folder.path);
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.err,
            "kontakte.vcf: 4 Kontakte, 4 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden, 1 ohne lesbares Datum "
            "(Zeile 26: BDAY:0000)\nNeue Liste geb.kal angelegt (4 Eintr\u00e4ge)\n");
  const std::string list = ReadWholeFile(folder.path + "/geb.kal");
  // The list is ordered by month and day, not by card, so the anniversary of 12.09. comes before
  // the same card's birthday of 24.12. The year 1604 is dropped. The name that begins with a digit
  // gets the year 0000 before it, so that its own digit does not stand where a year would.
  EXPECT_EQ(list,
            "03.01.1958 J\xC3\xBCrgen M\xC3\xBCller\n05.07.0000 3M Firma\n12.09.2005 Jahrestag Eva Meier\n"
            "24.12. Eva Meier\n");
  ExpectCheckAccepts(folder.path, "geb.kal");

  // From 2 July, 182 days reach 31 December 2025, so each of the three dates is in the listing.
  const auto listing = RunTagesblick({"--datei=geb.kal", "--datum=02.07.2025", "182"}, folder.path);
  EXPECT_EQ(listing.exitStatus, 0);
  struct Case {
    const char* date;
    const char* line;
  };
  // The dates are padded with blanks as the listing pads them. The age is that of the year shown:
  // 2025 - 2005 = 20. Entries without a year, or with 0000, show none.
  const Case cases[] = {
      {" 5. 7.2025", "   Samstag  5. 7.2025 \x1b[32m 3M Firma "},
      {"12. 9.2025", "   Freitag 12. 9.2025 \x1b[32m Jahrestag Eva Meier 20 "},
      {"24.12.2025", "  Mittwoch 24.12.2025 \x1b[32m Eva Meier "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    std::string shown = DayLine(listing.out, c.date);
    // The colour sequence is five characters long. Six are erased, so one of the two blanks around
    // it goes too and a single blank is left between date and text.
    std::string expected = c.line;
    // The redirected listing carries no colour sequences.
    expected.erase(expected.find('\x1b'), 6);
    EXPECT_EQ(shown, expected);
  }

  // Taken before the second import: the bytes alone could not tell an untouched list from one
  // rewritten with the same content, but the time of the last change can, down to the nanosecond.
  struct stat before {};
  ASSERT_EQ(stat((folder.path + "/geb.kal").c_str(), &before), 0);
  const auto second = RunTagesblick({"--vcard", "kontakte.vcf", "--datei=geb.kal"}, folder.path);
  EXPECT_EQ(second.exitStatus, 0);
  // An entry already present is counted but is no failure, and the unreadable date is named again
  // although nothing is written.
  EXPECT_EQ(second.err,
            "kontakte.vcf: 4 Kontakte, 0 Eintr\u00e4ge \u00fcbernommen, 4 schon vorhanden, 1 ohne lesbares Datum "
            "(Zeile 26: BDAY:0000)\ngeb.kal: nichts Neues, die Liste bleibt unver\u00e4ndert\n");
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), list);
  struct stat after {};
  ASSERT_EQ(stat((folder.path + "/geb.kal").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(ImportMode, IntoADosListInCodePage437) {
  TempFolder folder;
  // The name of 03.01.1958 is in code page 437 here and in UTF-8 in the card, so it is found only
  // if the texts are compared as characters and not as bytes.
  folder.Write("geb.kal", "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n24.12. Heiligabend\r\n99.12.\r\n");
  folder.Write("k.vcf", kExport + "BEGIN:VCARD\r\nFN:\xC5\x81ucja\r\nBDAY:1990-03-04\r\nEND:VCARD\r\n");
  const auto result = RunTagesblick({"--vcard=k.vcf"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // New lines take the list's encoding and its CR LF. On a day that already has an entry the new
  // one goes behind it, and all of them stay ahead of the 99.12. line.
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"),
            "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n05.07.0000 3M Firma\r\n12.09.2005 Jahrestag Eva Meier\r\n"
            "24.12. Heiligabend\r\n24.12. Eva Meier\r\n99.12.\r\n");
  ExpectCheckAccepts(folder.path, "geb.kal");
  // The backup has to hold the old list byte for byte, without any of the new entries.
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal.bak"),
            "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n24.12. Heiligabend\r\n99.12.\r\n");
  EXPECT_EQ(result.err,
            "k.vcf: 5 Kontakte, 3 Eintr\u00e4ge \u00fcbernommen, 1 schon vorhanden, 1 ohne lesbares Datum "
            "(Zeile 26: BDAY:0000), 1 nicht in Codepage 437 darstellbar (Zeile 29: \u0141ucja)\n"
            "geb.kal ist in Codepage 437 geschrieben; in UTF-8 umgeschrieben nimmt die Liste jeden Namen auf: "
            "iconv -f cp437 -t utf-8 geb.kal > geb.kal.utf8 && mv geb.kal.utf8 geb.kal\n"
            "geb.kal: 3 Eintr\u00e4ge eingef\u00fcgt; die alte Fassung liegt in geb.kal.bak\n");
}

TEST(ImportMode, StandardInputToStandardOutput) {
  TempFolder folder;
  folder.Write("k.vcf", kExport);
  folder.Write("geb.kal", "01.01. Neujahr\n");
  // With "-" as the list, the merged result goes to standard output and the summary to standard
  // error. The program's path is in quotes because the shell splits words at blanks.
  const auto result = RunCommand(
      {"/bin/sh", "-c", std::string("'") + TAGESBLICK_BINARY + "' --vcard k.vcf --datei - < geb.kal"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "01.01. Neujahr\n03.01.1958 J\xC3\xBCrgen M\xC3\xBCller\n05.07.0000 3M Firma\n"
            "12.09.2005 Jahrestag Eva Meier\n24.12. Eva Meier\n");
  // The folder's own geb.kal only feeds the redirection and must not be written.
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), "01.01. Neujahr\n");
  // The check is run on a file, so the captured output is stored under a new name first.
  folder.Write("ausgabe.kal", result.out);
  ExpectCheckAccepts(folder.path, "ausgabe.kal");
}

// An export large enough to be read in parts gives the list that the same
// bytes give through a pipe, which is read in turn.
TEST(ImportMode, LargeExportAsThroughAPipe) {
  TempFolder folder;
  // Builds more than 9 MiB of cards. A photo line has 77 bytes and a card 40 of them, so a card is
  // a little under 3.2 KB and the loop makes close to 3000.
  std::string book;
  const std::string photo = " " + std::string(74, 'Q') + "\r\n";
  for (int card = 0; book.size() < 9 * 1024 * 1024; ++card) {
    // Years run from 1910 to 1999, months from 10 to 12 and days from 10 to 28. Each combination
    // is a real date and has two-digit parts, so no zeros need to be added.
    const std::string date =
        std::to_string(1910 + card % 90) + "-" + std::to_string(10 + card % 3) + "-" + std::to_string(10 + card % 19);
    // Cards 5, 102, 199 and so on get the unreadable date "x", which spreads the lines to be named
    // over the whole file.
    book += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontakt " + std::to_string(card) +
            "\r\nBDAY:" + (card % 97 == 5 ? "x" : date) + "\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n";
    // Each line starts with a blank and so continues the PHOTO property, which makes the card
    // large without adding properties.
    for (int line = 0; line < 40; ++line) book += photo;
    book += "END:VCARD\r\n";
  }
  folder.Write("k.vcf", book);
  // Here the contacts are a named file, the empty list comes from /dev/null and the result goes to
  // standard output. The second run gets the contacts through a pipe and writes a new list, which
  // cat then prints, so both results end up in out.
  const auto fromFile = RunCommand(
      {"/bin/sh", "-c", std::string("'") + TAGESBLICK_BINARY + "' --vcard k.vcf --datei - < /dev/null"}, folder.path);
  const auto fromPipe = RunCommand(
      {"/bin/sh", "-c", std::string("cat k.vcf | '") + TAGESBLICK_BINARY + "' --vcard - --datei a.kal && cat a.kal"},
      folder.path);
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;
  ASSERT_EQ(fromPipe.exitStatus, 0) << fromPipe.err;
  // Two empty results would be equal as well; the size shows that the cards really came in.
  EXPECT_GT(fromFile.out.size(), 50000U);
  EXPECT_EQ(fromFile.out, fromPipe.out);
  // The same counts in the summary, and the same lines named.
  const auto summary = [](const std::string& err) { return err.substr(err.find(':'), err.find('\n') - err.find(':')); };
  // A card has 46 lines and its BDAY is the fourth. Card 5 gives 5 * 46 + 4 = 234 and card 102
  // gives 102 * 46 + 4 = 4696, so the numbers count from the start of the file even where it is
  // read in parts.
  EXPECT_NE(fromFile.err.find("(Zeile 234: BDAY:x; Zeile 4696: BDAY:x;"), std::string::npos) << fromFile.err;
  // The text before the first colon names the source, which differs between file and pipe, so only
  // the rest of the first line is compared.
  EXPECT_EQ(summary(fromFile.err), summary(fromPipe.err));
  folder.Write("ausgabe.kal", fromFile.out);
  ExpectCheckAccepts(folder.path, "ausgabe.kal");
}

// Every date of a phone's export comes in or is named; cards without any
// date are counted.
TEST(ImportMode, EveryDateOfAPhonesExport) {
  struct Case {
    const char* name;
    std::string vcard;
    const char* list;
    const char* summary;
  };
  // In the first case the digit behind an event's date picks the text: 1 gives "Jahrestag", 0 the
  // label that follows it, 2 "Ereignis". Each event becomes an entry of its own, so two dated
  // cards give five entries, and the card without a date is only counted.
  const Case cases[] = {
      {"Android 2.1", kAndroidExport,
       "04.03.1990 Zo\xC3\xAB Wei\xC3\x9F\n05.05.2012 Kennenlerntag Zo\xC3\xAB Wei\xC3\x9F\n"
       "21.06.2008 Standesamt M\xC3\xBCllerstra\xC3\x9F"
       "e Anna Berg\n01.09.2010 Jahrestag Zo\xC3\xAB Wei\xC3\x9F\n24.12. Ereignis Anna Berg\n",
       "kontakte.vcf: 3 Kontakte, 1 ohne Datum, 5 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden\n"},
      {"Apple", kAppleExport,
       "04.03.1990 Zo\xC3\xAB Wei\xC3\x9F\n05.05.2012 Kennenlerntag Zo\xC3\xAB Wei\xC3\x9F\n"
       "01.09.2010 Jahrestag Zo\xC3\xAB Wei\xC3\x9F\n24.12. Ereignis Zo\xC3\xAB Wei\xC3\x9F\n",
       "kontakte.vcf: 2 Kontakte, 1 ohne Datum, 4 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden\n"},
      {"Google", kGoogleExport,
       "04.03.1990 Zo\xC3\xAB Wei\xC3\x9F\n05.05. Kennenlerntag Zo\xC3\xAB Wei\xC3\x9F\n"
       "01.09.2010 Jahrestag Zo\xC3\xAB Wei\xC3\x9F\n",
       "kontakte.vcf: 1 Kontakt, 3 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case: a list left by the case before would be merged into and its
    // entries counted as present.
    TempFolder folder;
    folder.Write("kontakte.vcf", c.vcard);
    const auto result = RunTagesblick({"--vcard=kontakte.vcf", "--datei=geb.kal", kToday}, folder.path);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), c.list);
    // Only the first line of the messages is compared, with its line feed; the line about the new
    // list follows it.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.summary);
    ExpectCheckAccepts(folder.path, "geb.kal");
  }
}

// UTF-16 of either byte order with its byte order mark, and CR line ends,
// give the cards of the UTF-8 CR LF form, down to the lines named.
TEST(ImportMode, EveryFormADesktopWritesGivesTheSameCards) {
  const std::string vcard = kAppleExport + kExport;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Encoding and line ends change but the number of lines does not, which is why one expected list
  // and one summary serve all five cases.
  const Case cases[] = {
      {"UTF-8, CR LF", vcard},
      {"UTF-16 LE with its byte order mark", Utf16WithMark(vcard, true)},
      {"UTF-16 BE with its byte order mark", Utf16WithMark(vcard, false)},
      {"CR line ends", WithCrLineEnds(vcard)},
      {"UTF-16 LE, CR line ends", Utf16WithMark(WithCrLineEnds(vcard), true)},
  };
  // Two entries fall on 24.12.; they keep the order of their cards in the file.
  const std::string list =
      "03.01.1958 J\xC3\xBCrgen M\xC3\xBCller\n04.03.1990 Zo\xC3\xAB Wei\xC3\x9F\n"
      "05.05.2012 Kennenlerntag Zo\xC3\xAB Wei\xC3\x9F\n05.07.0000 3M Firma\n"
      "01.09.2010 Jahrestag Zo\xC3\xAB Wei\xC3\x9F\n12.09.2005 Jahrestag Eva Meier\n"
      "24.12. Ereignis Zo\xC3\xAB Wei\xC3\x9F\n24.12. Eva Meier\n";
  const std::string summary =
      "kontakte.vcf: 6 Kontakte, 1 ohne Datum, 8 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden, 1 ohne lesbares "
      "Datum (Zeile 55: BDAY:0000)\nNeue Liste geb.kal angelegt (8 Eintr\u00e4ge)\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops at a conversion that gave no bytes, which would otherwise show up as a puzzling import
    // failure.
    ASSERT_FALSE(c.bytes.empty());
    TempFolder folder;
    folder.Write("kontakte.vcf", c.bytes);
    const auto result = RunTagesblick({"--vcard=kontakte.vcf", "--datei=geb.kal", kToday}, folder.path);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The whole text is compared, line number included, so a form whose line ends are counted
    // differently fails even if its list is right.
    EXPECT_EQ(result.err, summary);
    EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), list);
    ExpectCheckAccepts(folder.path, "geb.kal");
  }
}

// A year the listing would show no age for, or a wrong one, is left out.
TEST(ImportMode, YearsTheListingCannotShowComeInWithout) {
  TempFolder folder;
  folder.Write("k.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zukunftskind\r\nBDAY:2030-01-01\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Urahn\r\nBDAY:0001-01-17\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Neugeboren\r\nBDAY:2025-03-03\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Paar\r\nANNIVERSARY:20260505\r\nEND:VCARD\r\n");
  const auto result = RunTagesblick({"--vcard=k.vcf", "--datei=geb.kal", kToday}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"),
            "01.01. Zukunftskind\n17.01. Urahn\n03.03.2025 Neugeboren\n05.05. Jahrestag Paar\n");
  // The dates are still taken over, only without their year, so the same card counts both as an
  // entry and among the impossible years.
  EXPECT_EQ(result.err,
            "k.vcf: 4 Kontakte, 4 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden, 3 mit unm\u00f6glichem Jahr "
            "(Zeile 4: Jahr 2030 liegt in der Zukunft, ohne Jahr \u00fcbernommen; Zeile 9: Jahr 1 liegt vor 1000, "
            "ohne Jahr \u00fcbernommen; Zeile 19: Jahr 2026 liegt in der Zukunft, ohne Jahr \u00fcbernommen)\n"
            "Neue Liste geb.kal angelegt (4 Eintr\u00e4ge)\n");
  ExpectCheckAccepts(folder.path, "geb.kal");
}

TEST(ImportMode, PerUserListWhenNoneIsHere) {
  TempFolder folder;
  // This card has bare line feeds and a birthday without a year, so it also covers line ends other
  // than CR LF.
  folder.Write("k.vcf", "BEGIN:VCARD\nFN:Eva\nBDAY:--0517\nEND:VCARD\n");
  const std::string config = folder.path + "/config";
  // Without --datei and without a geb.kal in the working folder, the list goes below
  // XDG_CONFIG_HOME. That folder does not exist yet, so the import has to make it and the one
  // inside it.
  const auto result = RunTagesblick({"--vcard=k.vcf"}, folder.path, {"XDG_CONFIG_HOME=" + config});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(config + "/tagesblick/geb.kal"), "17.05. Eva\n");
  ExpectCheckAccepts(folder.path, config + "/tagesblick/geb.kal");
  EXPECT_NE(result.err.find("Neue Liste " + config + "/tagesblick/geb.kal angelegt"), std::string::npos) << result.err;
}

TEST(ImportMode, FailuresLeaveTheListAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* err;
  };
  // An import is all or nothing: in the case of two files k.vcf is readable, yet none of its
  // entries may reach the list because leer.vcf has no card.
  const Case cases[] = {
      {"missing file",
       {"--vcard=fehlt.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: fehlt.vcf: nicht zu lesen (nicht vorhanden); die Liste bleibt, wie sie war\n"},
      {"missing folder",
       {"--vcard=weg/fehlt.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: weg/fehlt.vcf: nicht zu lesen (Verzeichnis weg nicht vorhanden); die Liste bleibt, wie sie war\n"},
      {"a file for a folder",
       {"--vcard=k.vcf/fehlt.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: k.vcf/fehlt.vcf: nicht zu lesen (ein Teil des Pfades ist kein Verzeichnis); die Liste bleibt, wie "
       "sie war\n"},
      {"no card",
       {"--vcard=leer.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: leer.vcf: nicht \u00fcbernommen (keine Zeile BEGIN:VCARD); die Liste bleibt, wie sie war\n"},
      {"one of two files fails",
       {"--vcard=k.vcf", "--vcard", "leer.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: leer.vcf: nicht \u00fcbernommen (keine Zeile BEGIN:VCARD); die Liste bleibt, wie sie war\n"},
      {"a folder",
       {"--vcard=.", "--datei=geb.kal"},
       1,
       "tagesblick: .: nicht zu lesen (ein Verzeichnis); die Liste bleibt, wie sie war\n"},
  };
  // The cases share one folder and one list. That works because none of them may change anything;
  // a case that wrote to the list would fail itself and those after it.
  TempFolder folder;
  folder.Write("k.vcf", kExport);
  folder.Write("leer.vcf", "Name: Eva\n");
  const std::string list = "01.01. Neujahr\n";
  folder.Write("geb.kal", list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunTagesblick(c.arguments, folder.path);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), list);
  }
}

// The merged list for standard output meets a full device with the German
// message; it once came in English from the C library.
TEST(ImportMode, FullOutputDeviceFailsInGerman) {
  TempFolder folder;
  folder.Write("k.vcf", kExport);
  const auto result = RunTagesblickWritingTo({"--vcard=k.vcf", "--datei", "-"}, folder.path, "/dev/full");
  EXPECT_EQ(result.exitStatus, 1);
  const std::string message = "tagesblick: Standardausgabe: nicht geschrieben (kein Platz mehr auf dem Ger\u00e4t)\n";
  // Guards the subtraction below, which would wrap round for a text shorter than the message. Only
  // the end is compared, since other messages may come before it.
  ASSERT_GE(result.err.size(), message.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message) << result.err;
}

TEST(ImportMode, FileSizeLimitGivesTheMessage) {
  TempFolder folder;
  // Grows the list to at least 64 KiB, far beyond the limit of 16 * 512 = 8192 bytes, so that
  // writing the new version must fail part of the way.
  std::string list;
  while (list.size() < 64 * 1024) list += "; Kommentar am Kopf der Liste\n";
  folder.Write("geb.kal", list);
  folder.Write("k.vcf", kExport);
  // 16 blocks of 512 bytes: room for the message, not for the list; the
  // signal is not ignored by the shell, so the program must ignore it.
  const auto result = RunCommand(
      {"/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" --vcard=k.vcf --datei geb.kal", TAGESBLICK_BINARY}, folder.path);
  // A write beyond the limit raises SIGXFSZ, which ends a process by default. No signal and status
  // 1 show that the program saw a failed write and could report it.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("tagesblick: geb.kal: nicht geschrieben (Datei zu gro\u00df); die Liste bleibt, wie sie "
                            "war\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), list);
}

TEST(ImportMode, ListThatIsNoFileOrTheVcardFileIsRefused) {
  TempFolder folder;
  folder.Write("k.vcf", kExport);
  // The two special lists: a named pipe, and a symbolic link whose target is the contacts file, so
  // that a mere comparison of names would not notice that they are the same file.
  ASSERT_EQ(mkfifo((folder.path + "/fifo.kal").c_str(), 0644), 0);
  ASSERT_EQ(symlink("k.vcf", (folder.path + "/link.kal").c_str()), 0);
  const struct {
    const char* list;
    const char* err;
  } cases[] = {
      {"fifo.kal",
       "tagesblick: fifo.kal: nicht geschrieben (eine benannte Pipe, keine Datei); die Liste bleibt, wie sie war\n"},
      {"k.vcf",
       "tagesblick: k.vcf: nicht \u00fcbernommen (ist die Liste selbst, in die die Eintr\u00e4ge kommen sollen); die "
       "Liste bleibt, wie sie "
       "war\n"},
      {"link.kal",
       "tagesblick: k.vcf: nicht \u00fcbernommen (ist die Liste selbst, in die die Eintr\u00e4ge kommen sollen); die "
       "Liste bleibt, wie sie "
       "war\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // Opening a pipe that has no writer can wait for ever, so a program that reads the list before
    // looking at its kind would hang here and not just fail.
    const auto result = RunTagesblick({"--vcard=k.vcf", "--datei", c.list}, folder.path);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.err);
    // In the last two cases the list is the contacts file itself, and writing the merged list
    // would replace the cards.
    EXPECT_EQ(ReadWholeFile(folder.path + "/k.vcf"), kExport);
  }
}

// The list changed by another program while the import pauses before its
// comparison (at the link that names the new list): the list is read again,
// the contacts from standard input are kept.
TEST(ImportMode, ListChangedMeanwhileIsReadAgainWithTheContactsKept) {
  if (access("/usr/bin/strace", X_OK) != 0) return ToolMissing("strace (apt-get install strace)");
  TempFolder folder;
  folder.Write("k.vcf", "BEGIN:VCARD\nFN:Eva\nBDAY:--0517\nEND:VCARD\n");
  folder.Write("geb.kal", "01.01. Neujahr\n");
  // strace holds the second linkat for 700000 microseconds, 0.7 seconds, while the shell appends
  // its line after 0.3 seconds, within that pause. "wait $!" hands on the status of the background
  // job. Its input is redirected explicitly, as a shell without job control would otherwise give
  // it /dev/null.
  const auto result = RunCommand(
      {"/bin/sh", "-c",
       "/usr/bin/strace -o /dev/null -e inject=linkat:delay_enter=700000:when=2 \"$0\" --vcard=- --datei geb.kal "
       "< k.vcf & sleep 0.3; echo '24.12. Heiligabend' >> geb.kal; wait $!",
       TAGESBLICK_BINARY},
      folder.path, {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Both the appended line and the contact are there. Standard input can be read only once, so the
  // second pass has to use the contacts already read.
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), "01.01. Neujahr\n17.05. Eva\n24.12. Heiligabend\n");
  // The backup is the list as the other program left it, not as the import first read it.
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal.bak"), "01.01. Neujahr\n24.12. Heiligabend\n");
}

}  // namespace
}  // namespace tagesblick

namespace tagesblick {
namespace {

// Käthe Schäfer, whom both lists below hold, and Zoë Brand, whom neither does.
const std::string kTwoContacts =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:K\xC3\xA4the Sch\xC3\xA4"
    "fer\r\nBDAY:1970-06-20\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xC3\xAB Brand\r\nBDAY:1985-11-02\r\nEND:VCARD\r\n";

// Checks geb.kal as it is at that moment, with a fixed date, so that results from before and after
// an import can be compared.
testing::ProcessResult CheckOf(const TempFolder& folder) {
  return RunTagesblick({"--pruefen", "--datei=geb.kal", "--datum=01.01.2026"}, folder.path);
}

// Once the majority vote of the import and the check's first UTF-8 sequence
// disagreed: the check called the code page 437 lines problems and the
// import wrote Zoë in code page 437, which the next check flagged too.
TEST(ImportMode, MixedListTakesTheLargerKindAndNothingTwice) {
  TempFolder folder;
  const std::string list =
      "01.02.1960 J\xC3\xBCrgen\r\n20.06.1970 K\x84the Sch\x84"
      "fer\r\n21.06.1970 Gro\xE1\r\n22.06.1970 M\x81ller\r\n99.12.\r\n";
  folder.Write("geb.kal", list);
  folder.Write("k.vcf", kTwoContacts);
  // The check has to run before the import; its output is compared further down.
  const auto before = CheckOf(folder);
  const auto result = RunTagesblick({"--vcard=k.vcf", "--datei=geb.kal"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err,
            "k.vcf: 2 Kontakte, 1 Eintrag \u00fcbernommen, 1 schon vorhanden\n"
            "geb.kal mischt Codepage 437 (3 Zeilen) und UTF-8 (1 Zeile); die neuen Eintr\u00e4ge stehen in "
            "Codepage 437\n"
            "geb.kal: 1 Eintrag eingef\u00fcgt; die alte Fassung liegt in geb.kal.bak\n");
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"),
            "01.02.1960 J\xC3\xBCrgen\r\n20.06.1970 K\x84the Sch\x84"
            "fer\r\n21.06.1970 Gro\xE1\r\n22.06.1970 M\x81ller\r\n02.11.1985 Zo\x89 Brand\r\n99.12.\r\n");
  const auto after = CheckOf(folder);
  // The same hint is expected before and after, so the line the import added must not be reported
  // as one of the wrong kind. Only the count changes, from 5 lines to 6.
  const std::string hint =
      "geb.kal:1: Hinweis: die Zeile steht in UTF-8, die Liste sonst in Codepage 437; tagesblick --vcard schreibt "
      "neue Eintr\u00e4ge in Codepage 437\n";
  EXPECT_EQ(before.out, hint + "geb.kal: 5 Zeilen, keine Probleme, 1 Hinweis\n");
  EXPECT_EQ(after.out, hint + "geb.kal: 6 Zeilen, keine Probleme, 1 Hinweis\n");
  EXPECT_EQ(before.exitStatus, 0);
  EXPECT_EQ(after.exitStatus, 0);
  // A second import finds both.
  const auto again = RunTagesblick({"--vcard=k.vcf", "--datei=geb.kal"}, folder.path);
  // The entry written in code page 437 is matched with its UTF-8 card. As nothing is added, the
  // note about the mixed encodings does not appear either.
  EXPECT_EQ(again.err,
            "k.vcf: 2 Kontakte, 0 Eintr\u00e4ge \u00fcbernommen, 2 schon vorhanden\n"
            "geb.kal: nichts Neues, die Liste bleibt unver\u00e4ndert\n");
}

// Once code page 437 bytes went into a Windows-1252 list, which the check's
// iconv command then garbled, and Käthe Schäfer was added a second time.
TEST(ImportMode, WindowsListIsRefusedUntilItIsUtf8) {
  TempFolder folder;
  // In Windows-1252 \xE4 is ä and \xDF is ß; code page 437 has other characters at both places, so
  // the names would neither be shown rightly nor match the cards.
  const std::string list =
      "20.06.1970 K\xE4the Sch\xE4"
      "fer\r\n21.06.1970 Gro\xDF\r\n99.12.\r\n";
  folder.Write("geb.kal", list);
  folder.Write("k.vcf", kTwoContacts);
  const auto before = CheckOf(folder);
  const auto refused = RunTagesblick({"--vcard=k.vcf", "--datei=geb.kal"}, folder.path);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err,
            "tagesblick: geb.kal ist wohl in Windows-1252 geschrieben, das die Anzeige nicht richtig zeigt; nichts "
            "\u00fcbernommen, die Liste bleibt, wie sie war. In UTF-8 umwandeln mit iconv -f cp1252 -t utf-8 "
            "geb.kal > geb.kal.utf8 && mv geb.kal.utf8 geb.kal\n");
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), list);
  // No backup may exist, since the refusal comes before anything is written.
  EXPECT_NE(access((folder.path + "/geb.kal.bak").c_str(), F_OK), 0);
  // With the list untouched, the check has to say exactly what it said before, status included.
  const auto after = CheckOf(folder);
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.exitStatus, before.exitStatus);
  EXPECT_NE(before.out.find("ist wohl Windows-1252"), std::string::npos) << before.out;

  // Through standard input the list comes back unchanged.
  const auto piped = RunCommand(
      {"/bin/sh", "-c", std::string("'") + TAGESBLICK_BINARY + "' --vcard k.vcf --datei - < geb.kal"}, folder.path);
  // The status is 1, yet the list is written out whole: whoever redirects the output to a file
  // still gets the old entries. The advice here has no file name and no mv, because the program
  // knows no file for the list.
  EXPECT_EQ(piped.exitStatus, 1);
  EXPECT_EQ(piped.out, list);
  EXPECT_EQ(piped.err,
            "tagesblick: Standardeingabe ist wohl in Windows-1252 geschrieben, das die Anzeige nicht richtig zeigt; "
            "nichts \u00fcbernommen, die Liste bleibt, wie sie war. In UTF-8 umwandeln mit iconv -f cp1252 -t utf-8\n");

  // As iconv writes it.
  folder.Write("geb.kal",
               "20.06.1970 K\xC3\xA4the Sch\xC3\xA4"
               "fer\r\n21.06.1970 Gro\xC3\x9F\r\n99.12.\r\n");
  // The same import now goes through. The first contact is recognised as present and only the
  // second is added, in UTF-8 like the rest.
  const auto taken = RunTagesblick({"--vcard=k.vcf", "--datei=geb.kal"}, folder.path);
  EXPECT_EQ(taken.exitStatus, 0) << taken.err;
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"),
            "20.06.1970 K\xC3\xA4the Sch\xC3\xA4"
            "fer\r\n21.06.1970 Gro\xC3\x9F\r\n02.11.1985 Zo\xC3\xAB Brand\r\n99.12.\r\n");
  EXPECT_EQ(CheckOf(folder).out, "geb.kal: 4 Zeilen, keine Probleme\n");
}

// Each folder made for a new list is synced in its parent before the next
// step, so that the list's name does not outlast the folder it is in.
TEST(ImportMode, FoldersMadeForANewListAreSyncedInTheirParents) {
  if (access("/usr/bin/strace", X_OK) != 0) return ToolMissing("strace (apt-get install strace)");
  TempFolder folder;
  folder.Write("k.vcf", "BEGIN:VCARD\nFN:Eva\nBDAY:--0517\nEND:VCARD\n");
  // The trace lies beside the temporary folder, not in it, and takes that folder's name so that
  // runs at the same time do not share it.
  const std::string trace = folder.path + "/../" + std::filesystem::path(folder.path).filename().string() + ".trace";
  // -y prints the path behind each descriptor, -qq keeps strace's own remarks out, and only
  // mkdirat and fsync are recorded, so the first four lines are the steps for the two folders.
  // Leak detection is switched off because it does not work in a process that is being traced.
  const auto result = RunCommand({"/usr/bin/strace", "-qq", "-y", "-o", trace, "-e", "trace=mkdirat,fsync",
                                  TAGESBLICK_BINARY, "--vcard=k.vcf", "--datei", "neu/tief/geb.kal"},
                                 folder.path, {"ASAN_OPTIONS=detect_leaks=0"});
  // Read and removed before the first check, so that a failing assertion does not leave the file
  // behind.
  const std::string calls = ReadWholeFile(trace);
  std::filesystem::remove(trace);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder.path + "/neu/tief/geb.kal"), "17.05. Eva\n");
  // mkdirat(N</top>, "neu", 0700), then fsync(N</top>); the same in neu.
  std::vector<std::string> lines;
  std::istringstream in(calls);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4U) << calls;
  // Compares the call and the path but not the descriptor's number, which may differ from run to
  // run.
  const auto is = [](const std::string& line, const std::string& call, const std::string& after) {
    return line.starts_with(call + "(") && line.find(after) != std::string::npos;
  };
  // The order is the point: make "neu", sync its parent, then make "tief" in it and sync "neu".
  // Two folders made first and synced afterwards would fail here.
  EXPECT_TRUE(is(lines[0], "mkdirat", "<" + folder.path + ">, \"neu\"")) << calls;
  EXPECT_TRUE(is(lines[1], "fsync", "<" + folder.path + ">)")) << calls;
  EXPECT_TRUE(is(lines[2], "mkdirat", "<" + folder.path + "/neu>, \"tief\"")) << calls;
  EXPECT_TRUE(is(lines[3], "fsync", "<" + folder.path + "/neu>)")) << calls;
}

// The mode run in-process, its files, input and output handed in, gives
// what the program gives on the command line: the same status, messages,
// output and files.
TEST(RunImport, InProcessAsOnTheCommandLine) {
  const std::string utf8List =
      "20.06.1970 K\xC3\xA4the Sch\xC3\xA4"
      "fer\r\n99.12.\r\n";
  const std::string windowsList =
      "20.06.1970 K\xE4the Sch\xE4"
      "fer\r\n21.06.1970 Gro\xDF\r\n99.12.\r\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string input;
    std::vector<std::string> vcards;
    std::string list;  // as --datei names it
    int status;
  };
  // The cases cover list and contacts each as a file and as standard input. Those with status 1
  // must also leave the files alike in both runs, which the comparison of the traces covers.
  const Case cases[] = {
      {"list file, one there and one new",
       {{"geb.kal", utf8List}, {"k.vcf", kTwoContacts}},
       "",
       {"ORDNER/k.vcf"},
       "ORDNER/geb.kal",
       0},
      {"a new list", {{"k.vcf", kTwoContacts}}, "", {"ORDNER/k.vcf"}, "ORDNER/geb.kal", 0},
      {"the list from standard input", {{"k.vcf", kTwoContacts}}, utf8List, {"ORDNER/k.vcf"}, "-", 0},
      {"the contacts from standard input", {{"geb.kal", utf8List}}, kTwoContacts, {"-"}, "ORDNER/geb.kal", 0},
      {"a Windows-1252 list, refused",
       {{"geb.kal", windowsList}, {"k.vcf", kTwoContacts}},
       "",
       {"ORDNER/k.vcf"},
       "ORDNER/geb.kal",
       1},
      {"a Windows-1252 list from standard input, refused",
       {{"k.vcf", kTwoContacts}},
       windowsList,
       {"ORDNER/k.vcf"},
       "-",
       1},
      {"a file without cards",
       {{"geb.kal", utf8List}, {"k.vcf", kTwoContacts}, {"leer.vcf", "\r\n"}},
       "",
       {"ORDNER/k.vcf", "ORDNER/leer.vcf"},
       "ORDNER/geb.kal",
       1},
      {"a file not there", {{"geb.kal", utf8List}}, "", {"ORDNER/fehlt.vcf"}, "ORDNER/geb.kal", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{kToday, "--datei", c.list};
    for (const std::string& vcard : c.vcards) arguments.push_back("--vcard=" + vcard);
    const ModeTrace want = ProgramTrace(c.files, c.input, arguments);
    const ModeTrace got = InProcessTrace(c.files, c.input, [&c](const std::string& folder, const ModeStreams& streams) {
      // Cuts off the length of kRunFolder without looking at the text, so each path of a case has
      // to begin with that mark or be "-" for standard input.
      const auto inFolder = [&folder](const std::string& path) {
        return path == "-" ? path : folder + path.substr(std::string_view(kRunFolder).size());
      };
      ImportSetup setup;
      for (const std::string& vcard : c.vcards) setup.vcardPaths.push_back(inFolder(vcard));
      setup.listFilePath = inFolder(c.list);
      // Has to match the year of kToday, which the program gets on its command line.
      setup.currentYear = 2025;
      setup.streams = streams;
      return RunImport(setup);
    });
    // The expected status is checked as well as the comparison, so that two runs going wrong in
    // the same way do not pass.
    EXPECT_EQ(got.exitStatus, c.status);
    ExpectSameTrace(got, want);
  }
}

}  // namespace
}  // namespace tagesblick
