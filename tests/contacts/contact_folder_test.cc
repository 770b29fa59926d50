// --kontakte's reading of a vCard file or a vdir folder: which files are
// read, under which names, and what is said of those that cannot be read.
#include "contacts/contact_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

std::string Card(const std::string& name, const std::string& birthday) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:" + birthday + "\r\nEND:VCARD\r\n";
}

// A path read, and its dates sorted.
struct Read {
  ContactDates dates;
  ContactPath path;
};

// Reading adds to `dates`, and only sorting brings them into the order the tests compare. 2025 is
// the year against which a birth year counts as lying in the future. With `nameEveryProblem` set,
// problems are recorded one by one for ContactCheckReport, beyond those a summary would name.
Read ReadSorted(const std::string& path, bool nameEveryProblem = false) {
  Read read;
  read.path = ReadContactPath(path, read.dates, 2025, nameEveryProblem);
  SortContactDates(read.dates);
  return read;
}

// Text and date of each entry, in the order of the sorted dates.
std::vector<std::string> Shown(const ContactDates& dates) {
  // The birth year is left out, so a date without one, such as --0503, reads like the others: "3.5
  // Cem" and its file.
  std::vector<std::string> shown;
  for (const ContactDay& date : dates.dates) {
    shown.push_back(std::to_string(date.day) + "." + std::to_string(date.month) + " " + date.text + " " +
                    dates.files[date.file]);
  }
  return shown;
}

// Of the seven files three are read: the ending counts in either case, while another ending, a
// leading dot on a file or folder, and a second level of subfolders each rule a file out.
TEST(ReadContactPath, FolderFilesAndSubfoldersOneLevelDown) {
  TempFolder folder;
  const std::string vdir = folder.path + "/kontakte";
  ASSERT_EQ(mkdir(vdir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((vdir + "/privat").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((vdir + "/privat/tiefer").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((vdir + "/.versteckt").c_str(), 0700), 0);
  folder.Write("kontakte/b.vcf", Card("Bea", "1990-05-02"));
  folder.Write("kontakte/a.VCF", Card("Ali", "1980-05-01"));
  folder.Write("kontakte/notizen.txt", Card("Nicht gelesen", "1980-05-01"));
  folder.Write("kontakte/.swap.vcf", Card("Nicht gelesen", "1980-05-01"));
  folder.Write("kontakte/privat/c.vcf", Card("Cem", "--0503"));
  folder.Write("kontakte/privat/tiefer/d.vcf", Card("Zu tief", "1980-05-01"));
  folder.Write("kontakte/.versteckt/e.vcf", Card("Versteckt", "1980-05-01"));

  // The path is given with a slash at its end, yet the names expected below have just one slash
  // there.
  const Read read = ReadSorted(vdir + "/");
  EXPECT_FALSE(read.path.failure);
  EXPECT_EQ(read.dates.files, (std::vector<std::string>{vdir + "/a.VCF", vdir + "/b.vcf", vdir + "/privat/c.vcf"}));
  EXPECT_EQ(read.path.contacts, 3U);
  // Files passed over by these rules are not reported as unread.
  EXPECT_FALSE(UnreadCardsOf(read.path));
  EXPECT_EQ(Shown(read.dates), (std::vector<std::string>{"1.5 Ali " + vdir + "/a.VCF", "2.5 Bea " + vdir + "/b.vcf",
                                                         "3.5 Cem " + vdir + "/privat/c.vcf"}));
}

TEST(ReadContactPath, BrokenCardAndFileThatIsNoVcardAreNamed) {
  TempFolder folder;
  const std::string vdir = folder.path + "/k";
  ASSERT_EQ(mkdir(vdir.c_str(), 0700), 0);
  folder.Write("k/gut.vcf", Card("Gut", "1980-05-01"));
  folder.Write("k/kaputt.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kaputt\r\nBDAY:0000\r\nEND:VCARD\r\n");
  folder.Write("k/zettel.vcf", "Einkaufen: Milch\n");

  const Read read = ReadSorted(vdir);
  ASSERT_EQ(read.path.problems.size(), 2U);
  // Problems follow the file names, kaputt before zettel, so the file without any card is the
  // second one.
  EXPECT_EQ(read.path.problems[1].unread, "keine Visitenkarte (BEGIN:VCARD)");
  const auto unread = UnreadCardsOf(read.path);
  ASSERT_TRUE(unread);
  // The card with the unreadable date and the file that is no vCard count as one each. The failure
  // text gives this total but names only the first, with the line of its BDAY.
  EXPECT_EQ(unread->count, 2U);
  EXPECT_EQ(ContactPathFailureText(read.path, *unread),
            vdir + ": 2 Karten nicht lesbar, zuerst " + vdir + "/kaputt.vcf:4: BDAY:0000");
  // The good card is shown all the same.
  EXPECT_EQ(Shown(read.dates), (std::vector<std::string>{"1.5 Gut " + vdir + "/gut.vcf"}));
}

TEST(ReadContactPath, SymbolicLinkFollowedOnce) {
  TempFolder folder;
  const std::string vdir = folder.path + "/k";
  const std::string elsewhere = folder.path + "/anderswo";
  ASSERT_EQ(mkdir(vdir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  folder.Write("k/a.vcf", Card("Ali", "1980-05-01"));
  folder.Write("anderswo/x.vcf", Card("Xenia", "1970-06-01"));
  // A second name for a file read already, a folder elsewhere, a link to
  // the folder itself and one that leads nowhere.
  ASSERT_EQ(symlink("a.vcf", (vdir + "/zweiter-name.vcf").c_str()), 0);
  // A linked folder is read like a real subfolder, and its file keeps the name reached through the
  // link, buch/x.vcf, not that of the target.
  ASSERT_EQ(symlink(elsewhere.c_str(), (vdir + "/buch").c_str()), 0);
  // Followed without a check, this link would offer a.vcf a second time as selbst/a.vcf.
  ASSERT_EQ(symlink(".", (vdir + "/selbst").c_str()), 0);
  ASSERT_EQ(symlink("fehlt.vcf", (vdir + "/tot.vcf").c_str()), 0);

  const Read read = ReadSorted(vdir);
  EXPECT_FALSE(read.path.failure);
  EXPECT_EQ(read.dates.files, (std::vector<std::string>{vdir + "/a.vcf", vdir + "/buch/x.vcf"}));
  // The link that leads nowhere is left out quietly and does not count as an unread card.
  EXPECT_FALSE(UnreadCardsOf(read.path));
}

TEST(ReadContactPath, EmptyFolderMissingPathAndSingleFile) {
  TempFolder folder;
  ASSERT_EQ(mkdir((folder.path + "/leer").c_str(), 0700), 0);
  // A folder with nothing in it is a valid result with no files, unlike the missing path below,
  // which sets `failure`.
  const Read empty = ReadSorted(folder.path + "/leer");
  EXPECT_FALSE(empty.path.failure);
  EXPECT_TRUE(empty.dates.files.empty());
  EXPECT_FALSE(UnreadCardsOf(empty.path));

  const Read missing = ReadSorted(folder.path + "/fehlt");
  ASSERT_TRUE(missing.path.failure);
  // A path that could not be opened is reported through the same two calls as unreadable cards, so
  // a caller needs only one way to get the message.
  const auto unread = UnreadCardsOf(missing.path);
  ASSERT_TRUE(unread);
  EXPECT_EQ(ContactPathFailureText(missing.path, *unread), folder.path + "/fehlt: Datei nicht gefunden");

  const std::string file = folder.Write("export.vcf", Card("Ali", "1980-05-01") + Card("Bea", "1990-05-02"));
  const Read single = ReadSorted(file);
  // The file is listed once under the path as given, and the dates of both cards refer to it.
  EXPECT_EQ(single.dates.files, (std::vector<std::string>{file}));
  EXPECT_EQ(single.path.contacts, 2U);
  EXPECT_EQ(Shown(single.dates), (std::vector<std::string>{"1.5 Ali " + file, "2.5 Bea " + file}));
}

TEST(ContactCheckReport, NamesEachDateItCannotRead) {
  TempFolder folder;
  const std::string vdir = folder.path + "/k";
  ASSERT_EQ(mkdir(vdir.c_str(), 0700), 0);
  std::string many;
  for (int i = 0; i < 12; ++i)
    many += "BEGIN:VCARD\r\nFN:Karte " + std::to_string(i) + "\r\nBDAY:0000\r\nEND:VCARD\r\n";
  folder.Write("k/viele.vcf", many);
  folder.Write("k/gut.vcf", Card("Gut", "1980-05-01"));
  const std::vector<ContactPath> paths{ReadSorted(vdir, true).path};
  std::size_t faults = 0;
  const std::string report = ContactCheckReport(paths, faults);
  EXPECT_EQ(faults, 12U) << "more than the import's summary names";
  EXPECT_NE(report.find(vdir + "/viele.vcf:3: Problem: Datum nicht lesbar: BDAY:0000; es erscheint nicht\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(vdir + "/viele.vcf:47: Problem:"), std::string::npos) << report;
  // The closing line counts every contact, the 12 with unreadable dates and the one in gut.vcf.
  EXPECT_TRUE(report.ends_with(vdir + ": 13 Kontakte, 12 Probleme\n")) << report;
}

TEST(ContactCheckReport, DatesPassedOverAndYearsLeftOutAreHints) {
  TempFolder folder;
  const std::string vdir = folder.path + "/k";
  ASSERT_EQ(mkdir(vdir.c_str(), 0700), 0);
  folder.Write("k/zwei.vcf", "BEGIN:VCARD\r\nFN:Zwei\r\nBDAY:1980-05-01\r\nBDAY:1981-06-01\r\nEND:VCARD\r\n");
  folder.Write("k/zukunft.vcf", Card("Zukunft", "2030-05-01"));
  const Read read = ReadSorted(vdir, true);
  EXPECT_FALSE(UnreadCardsOf(read.path)) << "hints spoil no listing";
  std::size_t faults = 0;
  const std::string report = ContactCheckReport({read.path}, faults);
  EXPECT_EQ(faults, 0U);
  // Hints are ordered by file name, zukunft before zwei, and counted apart from the problems, so
  // `faults` stays 0. The contact born in 2030 still counts as one of the 2, only without its
  // year.
  EXPECT_EQ(report, vdir + "/zukunft.vcf:4: Hinweis: Jahr 2030 liegt in der Zukunft, ohne Jahr \u00fcbernommen\n" +
                        vdir + "/zwei.vcf:4: Hinweis: Datum \u00fcbergangen: BDAY:1981-06-01, schon Geburtstag am " +
                        "01.05.1980\n" + vdir + ": 2 Kontakte, keine Probleme, 2 Hinweise\n");
}

}  // namespace
}  // namespace tagesblick
