// --kontakte in the listing: the list's entries and the contacts' on the
// same days, a source that fails, contacts without a list, and the check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_days.h"
#include "contacts/contact_folder.h"
#include "driver/listing.h"
#include "entries/list_check.h"
#include "entries/list_file.h"
#include "support/outside_tool.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;
using testing::ToolMissing;

std::string Card(const std::string& name, const std::string& birthday, const std::string& more = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:" + birthday + "\r\n" + more + "END:VCARD\r\n";
}

// A vdir of two address books, as vdirsyncer syncs them down.
struct AddressBooks {
  TempFolder folder;
  std::string vdir = folder.path + "/kontakte";

  AddressBooks() {
    mkdir(vdir.c_str(), 0700);
    mkdir((vdir + "/privat").c_str(), 0700);
    mkdir((vdir + "/arbeit").c_str(), 0700);
    // Android writes the birthday once more as an event of the card.
    folder.Write("kontakte/privat/anna.vcf",
                 Card("Anna Berg", "1980-04-10",
                      "X-ANNIVERSARY:2005-04-10\r\n"
                      "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1980-04-10;3;;;;;;;;;;;;;\r\n"));
    // An old Mac's export, with CR alone ending its lines.
    folder.Write("kontakte/privat/cora.vcf", "BEGIN:VCARD\rVERSION:3.0\rFN:Cora\rBDAY:1990-04-12\rEND:VCARD\r");
    folder.Write("kontakte/privat/j.vcf", Card("J\u00fcrgen M\u00fcller", "--0411"));
    folder.Write("kontakte/arbeit/anna.vcf", Card("Anna Berg", "1980-04-10"));  // the same, in the other book
    folder.Write("kontakte/arbeit/eva.vcf", Card("Eva Meier", "1999-04-10"));
    folder.Write("kontakte/arbeit/ostern.vcf", Card("Ostern", "--0411"));
  }
};

struct Listed {
  int status;
  std::string out;
  std::vector<std::string> notices;
};

Listed ListInProcess(const std::string& listPath, const std::vector<std::string>& contacts, bool listMissing = false,
                     const std::string& numberText = "2") {
  RunSetup setup;
  setup.numberText = numberText;
  setup.today = CivilDate{2024, 4, 10};
  setup.listFilePath = listPath;
  setup.contactPaths = contacts;
  setup.listMissing = listMissing;
  Listed listed;
  setup.notice = [&listed](const std::string& line) { listed.notices.push_back(line); };
  TextConsole console;  // plain, kept in memory
  listed.status = RunListing(setup, console);
  listed.out = std::string(console.output.View());
  return listed;
}

TEST(ListingWithContacts, ListAndContactsOnTheSameDays) {
  AddressBooks books;
  const std::string list = books.folder.Write("geb.kal", "10.04.1981 Anna Berg\r\n11.04. Ostern\r\n99.12.\r\n");
  const Listed listed = ListInProcess(list, {books.vdir});
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(listed.notices.empty());
  // The list's entries first; Anna once, with the contact's year; the
  // contacts by text; Ostern of the address book is the list's.
  EXPECT_EQ(listed.out,
            "    Montag  8. 4.2024 KW15 \r\n"
            "  Dienstag  9. 4.2024 \r\n"
            "  Mittwoch 10. 4.2024 Anna Berg 44 Eva Meier 25 Jahrestag Anna Berg 19 \r\n"
            "Donnerstag 11. 4.2024 Ostern J\u00fcrgen M\u00fcller \r\n"
            "   Freitag 12. 4.2024 Cora 34 \r\n");
}

TEST(ListingWithContacts, NamesInTheListsCodePage) {
  AddressBooks books;
  const std::string list = books.folder.Write("geb.kal", "11.04.1958 Onkel J\x81rgen\r\n99.12.\r\n");
  const Listed listed = ListInProcess(list, {books.vdir + "/privat/j.vcf"}, false, "-1");
  EXPECT_EQ(listed.out, "Donnerstag 11. 4.2024 Onkel J\x81rgen 66 J\x81rgen M\x81ller \r\n");
}

TEST(ListingWithContacts, AcrossNewYear) {
  TempFolder folder;
  folder.Write("k.vcf", Card("Silvester", "1999-12-31") + Card("Neujahr", "2000-01-01"));
  const std::string list = folder.Write("geb.kal", "01.01. Feiertag\r\n99.12.\r\n");
  RunSetup setup;
  setup.numberText = "1";
  setup.today = CivilDate{2024, 12, 31};
  setup.listFilePath = list;
  setup.contactPaths = {folder.path + "/k.vcf"};
  TextConsole console;
  EXPECT_EQ(RunListing(setup, console), 0);
  EXPECT_EQ(std::string(console.output.View()),
            "    Montag 30.12.2024 KW1 \r\n"
            "  Dienstag 31.12.2024 Silvester 25 \r\n"
            "  Mittwoch  1. 1.2025 Feiertag Neujahr 25 \r\n");
}

TEST(ListingWithContacts, FailingSourceListedWholeThenNamed) {
  AddressBooks books;
  books.folder.Write("kontakte/privat/kaputt.vcf", "BEGIN:VCARD\r\nFN:Kaputt\r\nBDAY:0000\r\nEND:VCARD\r\n");
  const std::string list = books.folder.Write("geb.kal", "11.04. Ostern\r\n99.12.\r\n");
  const Listed listed = ListInProcess(list, {books.vdir, books.folder.path + "/fehlt"}, false, "-1");
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, "Donnerstag 11. 4.2024 Ostern J\u00fcrgen M\u00fcller \r\n");
  EXPECT_EQ(listed.notices, (std::vector<std::string>{books.vdir + ": 1 Karte nicht lesbar, zuerst " + books.vdir +
                                                          "/privat/kaputt.vcf:3: BDAY:0000",
                                                      books.folder.path + "/fehlt: Datei nicht gefunden"}));
}

TEST(ListingWithContacts, ContactsWithoutAList) {
  AddressBooks books;
  const Listed listed = ListInProcess("geb.kal", {books.vdir}, true, "-1");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "Donnerstag 11. 4.2024 J\u00fcrgen M\u00fcller Ostern \r\n");
  EXPECT_EQ(listed.notices, (std::vector<std::string>{"keine Liste geb.kal; gezeigt werden nur die Kontakte"}));
}

TEST(ListingWithContacts, UnreadableListIsStillTheFailureReport) {
  AddressBooks books;
  // A folder where the list should be: it exists, but cannot be read.
  mkdir((books.folder.path + "/geb.kal").c_str(), 0700);
  const Listed listed = ListInProcess(books.folder.path + "/geb.kal", {books.vdir});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.out.find("Pfad-/Datei-Zugriffsfehler"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Anna"), std::string::npos);
}

TEST(CheckWithContacts, ContactsCheckedAfterTheList) {
  AddressBooks books;
  books.folder.Write("kontakte/privat/kaputt.vcf", "BEGIN:VCARD\r\nFN:Kaputt\r\nBDAY:0000\r\nEND:VCARD\r\n");
  const std::string list = books.folder.Write("geb.kal", "10.04.1981 Anna Berg\r\n11.04. Ostern\r\n99.12.\r\n");
  RunSetup setup;
  setup.today = CivilDate{2024, 4, 10};
  setup.listFilePath = list;
  setup.contactPaths = {books.vdir};
  const CheckRun run = RunCheck(setup);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "");
  EXPECT_EQ(run.report,
            list + ":1: Hinweis: " + books.vdir +
                "/arbeit/anna.vcf:1 nennt das Jahr 1980 statt 1981; die Anzeige nimmt das Jahr des Kontakts\n" + list +
                ": 3 Zeilen, keine Probleme, 1 Hinweis\n" + books.vdir +
                "/privat/kaputt.vcf:3: Problem: Datum nicht lesbar: BDAY:0000; es erscheint nicht\n" + books.vdir +
                ": 7 Kontakte, 1 Problem\n");

  // Without any list, the contacts alone.
  setup.listFilePath = "geb.kal";
  setup.listMissing = true;
  const CheckRun alone = RunCheck(setup);
  EXPECT_EQ(alone.exitStatus, 1);
  EXPECT_EQ(alone.message, "tagesblick: keine Liste geb.kal; gepr\u00fcft werden nur die Kontakte\n");
  EXPECT_TRUE(alone.report.starts_with(books.vdir + "/privat/kaputt.vcf:3: Problem:")) << alone.report;
}

// A lone LF in a DOS list runs two lines into one for the reader; the hint
// names its line as the editor and the other findings do.
TEST(CheckWithContacts, HintNamesTheLineAsAnEditorCountsIt) {
  AddressBooks books;
  const std::string list = books.folder.Write(
      "geb.kal", "01.01.1971 Bert\r\n02.01.1970 Carl\n03.01.1970 Dora\r\n10.04.1981 Anna Berg\r\n99.12.\r\n");
  RunSetup setup;
  setup.today = CivilDate{2024, 4, 10};
  setup.listFilePath = list;
  setup.contactPaths = {books.vdir};
  const CheckRun run = RunCheck(setup);
  EXPECT_NE(run.report.find(list + ":4: Hinweis: " + books.vdir + "/arbeit/anna.vcf:1 nennt das Jahr 1980 statt 1981"),
            std::string::npos)
      << run.report;
}

// The editor's number of each reader line, by the reader's number.
std::vector<std::size_t> EditorNumbers(const std::string& listBytes) {
  ListFile file = ListFileFromBytes(listBytes);
  file.keepLineBytes = true;
  EditorLines editor;
  std::vector<std::size_t> numbers{0};
  for (ListLine line; ReadListLine(file, line);) numbers.push_back(TakeEditorLine(editor, LastLineBytes(file)));
  return numbers;
}

// The check with contacts gathered whole: each contact's hint inserted
// after the findings of its line, and named as an editor numbers lines.
CheckRun GatheredCheck(const std::string& listPath, const std::string& listBytes, const std::string& contacts) {
  ContactDates dates;
  const std::vector<ContactPath> paths{ReadContactPath(contacts, dates, 2024, true)};
  SortContactDates(dates);
  std::size_t faults = 0;
  const std::string contactsReport = ContactCheckReport(paths, faults);
  ListFile list = ListFileFromBytes(listBytes);
  ListCheck check = CheckListFile(list, 2024);
  const std::vector<std::size_t> editorNumbers = EditorNumbers(listBytes);
  for (const YearDiffers& differs : ListLinesWithOtherYears(dates, listBytes)) {
    const auto at = std::find_if(check.problems.begin(), check.problems.end(),
                                 [&](const ListProblem& p) { return p.readerLine > differs.listLine; });
    check.problems.insert(at, ListProblem{editorNumbers.at(differs.listLine), differs.listLine, Verdict::kContactYear,
                                          ContactYearHint(dates, differs), true});
  }
  CheckRun run;
  run.report = ListCheckReport(check, listPath) + contactsReport;
  run.exitStatus = check.faults + faults == 0 ? 0 : 1;
  return run;
}

// A list of dated lines, mostly of the contacts' names and days, with odd
// lines among them: out of order, an end mark, a comment, a byte 26, a lone
// LF in a DOS list, no year, a year that cannot be meant.
std::string RandomList(std::mt19937& random) {
  const std::vector<std::string> texts{"Anna Berg",           "Eva Meier",           "Cora",   "Bert", "Zoe",
                                       "Jahrestag Anna Berg", "J\x81rgen M\x81ller", "Ostern", "Tom"};
  const std::vector<std::string> days{"01.01.", "10.04.", "11.04.", "12.04.", "31.12.", "05.06.", "29.02."};
  const std::vector<std::string> years{"1970", "1971", "1980", "1981", "1990", "1999", "2005", "", "0990"};
  const std::string end = random() % 2 == 0 ? "\r\n" : "\n";
  std::string list;
  const std::size_t lines = random() % 60;
  for (std::size_t i = 0; i < lines; ++i) {
    switch (random() % 16) {
      case 0: list += "99.12." + end; break;
      case 1: list += ";Kommentar" + end; break;
      case 2: list += random() % 4 == 0 ? "\x1a" : "\n"; break;
      default:
        list +=
            days[random() % days.size()] + years[random() % years.size()] + " " + texts[random() % texts.size()] + end;
    }
  }
  if (random() % 2 == 0) list += "12.04.1991 Cora";
  return list;
}

TEST(CheckWithContacts, HintsNamedAsTheLinesAreCheckedAsWhenGathered) {
  TempFolder folder;
  const std::string contacts = folder.path + "/kontakte";
  mkdir(contacts.c_str(), 0700);
  mkdir((contacts + "/privat").c_str(), 0700);
  mkdir((contacts + "/arbeit").c_str(), 0700);
  folder.Write("kontakte/privat/anna.vcf", Card("Anna Berg", "1980-04-10", "X-ANNIVERSARY:2005-04-10\r\n"));
  folder.Write("kontakte/arbeit/anna.vcf", Card("Anna Berg", "1979-04-10"));  // the same, in the other book
  folder.Write("kontakte/arbeit/eva.vcf", Card("Eva Meier", "1999-04-10"));
  folder.Write("kontakte/privat/cora.vcf", Card("Cora", "1990-04-12"));
  folder.Write("kontakte/privat/bert.vcf", Card("Bert", "1970-01-01"));
  folder.Write("kontakte/privat/zoe.vcf", Card("Zoe", "1990-12-31"));
  folder.Write("kontakte/privat/leap.vcf", Card("Tom", "1980-02-29"));
  folder.Write("kontakte/privat/j.vcf", Card("J\u00fcrgen M\u00fcller", "1961-04-11"));
  folder.Write("kontakte/arbeit/ostern.vcf", Card("Ostern", "--0411"));
  std::vector<std::string> lists{
      "",
      // A hint on the first and on the last line, and on three lines of one
      // day, whose contacts share it.
      "01.01.1971 Bert\r\n10.04.1981 Anna Berg\r\n10.04.1998 Eva Meier\r\n10.04.2004 Jahrestag Anna "
      "Berg\r\n31.12.1991 Zoe\r\n",
      "01.01.1971 Bert\n10.04.1980 Anna Berg\n12.04. Cora\n31.12.1991 Zoe",
      // Behind an end mark, on its line and the one before.
      "10.04.1981 Anna Berg\r\n12.04.1991 Cora\r\n99.12.\r\n31.12.1991 Zoe\r\n01.01.1971 Bert\r\n",
      "12.04.1991 Cora\r\n99.12.\r\n;nur ein Kommentar\r\n",
      // A byte 26 after the last line read, and lines lost after it.
      "01.01.1971 Bert\r\n31.12.1991 Zoe\r\n\x1a\r\n10.04.1981 Anna Berg\r\n",
      // A lone LF that runs two lines of a DOS list into one.
      "10.04.1981 Anna Berg\r\n11.04.1970 Ostern\n12.04.1991 Cora\r\n31.12.1991 Zoe\r\n",
      // Out of order: every line a finding and a hint.
      "31.12.1991 Zoe\r\n12.04.1991 Cora\r\n10.04.1981 Anna Berg\r\n01.01.1971 Bert\r\n",
      // Comments, code page 437, 29 February, a year that cannot be meant.
      ";Liste\r\n11.04.1960 J\x81rgen M\x81ller\r\n;Notiz\r\n29.02.1981 Tom\r\n10.04.0990 Anna Berg\r\n"
      "10.04.1981 Anna Berg\r\n",
  };
  std::mt19937 random(21);
  for (int i = 0; i < 150; ++i) lists.push_back(RandomList(random));
  for (const std::string& bytes : lists) {
    SCOPED_TRACE(bytes);
    const std::string list = folder.Write("geb.kal", bytes);
    RunSetup setup;
    setup.today = CivilDate{2024, 4, 10};
    setup.listFilePath = list;
    setup.contactPaths = {contacts};
    std::string written;
    const CheckRun run = RunCheck(setup, [&written](std::string_view piece) { written += piece; });
    const CheckRun gathered = GatheredCheck(list, bytes, contacts);
    EXPECT_EQ(run.message, "");
    EXPECT_EQ(written + run.report, gathered.report);
    EXPECT_EQ(run.exitStatus, gathered.exitStatus);
  }
}

// The built program at a login: the listing whole on standard output, the
// failing source after it on standard error.
TEST(ListingWithContacts, BuiltProgram) {
  AddressBooks books;
  books.folder.Write("kontakte/arbeit/notiz.vcf", "keine Karte\n");
  books.folder.Write("geb.kal", "11.04. Ostern\r\n99.12.\r\n");
  const ProcessResult run =
      RunTagesblick({"--datum=10.04.2024", "--kontakte", "kontakte", "--utf8", "-1"}, books.folder.path);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "Donnerstag 11. 4.2024 Ostern J\u00fcrgen M\u00fcller\n");
  EXPECT_EQ(run.err,
            "tagesblick: kontakte: 1 Karte nicht lesbar, zuerst kontakte/arbeit/notiz.vcf: keine Visitenkarte "
            "(BEGIN:VCARD)\n");

  // No list here nor in the user's folder: the contacts alone, exit 0.
  TempFolder home;
  const std::string elsewhere = books.folder.path + "/kontakte";
  const ProcessResult alone = RunTagesblick({"--datum=10.04.2024", "--kontakte=" + elsewhere + "/privat", "-1"},
                                            home.path, {"HOME=" + home.path, "XDG_CONFIG_HOME="});
  EXPECT_EQ(alone.exitStatus, 0) << alone.err;
  EXPECT_EQ(alone.out, "Donnerstag 11. 4.2024 J\u00fcrgen M\u00fcller \r\n");
  EXPECT_EQ(alone.err, "tagesblick: keine Liste geb.kal; gezeigt werden nur die Kontakte\n");

  // Without --kontakte the missing list is the failure report it was.
  const ProcessResult none = RunTagesblick({"--datum=10.04.2024", "-1"}, home.path, {"HOME=" + home.path});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_NE(none.out.find("Datei nicht gefunden"), std::string::npos);
}

TEST(ListingWithContacts, BuiltProgramNamesAFileItMayNotRead) {
  AddressBooks books;
  const std::string secret = books.folder.Write("kontakte/arbeit/geheim.vcf", Card("Geheim", "1980-04-11"));
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  ASSERT_EQ(chmod(books.folder.path.c_str(), 0755), 0);
  books.folder.Write("geb.kal", "99.12.\r\n");
  std::vector<std::string> command{TAGESBLICK_BINARY, "--datum=10.04.2024", "--kontakte=kontakte/arbeit", "-1"};
  if (geteuid() == 0) {
    // File modes do not bind root: run as nobody.
    if (access("/usr/bin/setpriv", X_OK) != 0) return ToolMissing("setpriv (util-linux), to drop root,");
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    for (const char* sub : {"/kontakte", "/kontakte/arbeit"}) chmod((books.folder.path + sub).c_str(), 0755);
    for (const char* file :
         {"/geb.kal", "/kontakte/arbeit/ostern.vcf", "/kontakte/arbeit/eva.vcf", "/kontakte/arbeit/anna.vcf"}) {
      chmod((books.folder.path + file).c_str(), 0644);
    }
  }
  const ProcessResult run = RunCommand(command, books.folder.path);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "Donnerstag 11. 4.2024 Ostern \r\n");
  EXPECT_EQ(run.err,
            "tagesblick: kontakte/arbeit: 1 Karte nicht lesbar, zuerst kontakte/arbeit/geheim.vcf: keine "
            "Berechtigung\n");
}

}  // namespace
}  // namespace tagesblick
