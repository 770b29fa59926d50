// --vcard as a user runs it: contacts into a new list, shown by the listing
// with their ages, and a second import that changes nothing.
#include "driver/import_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

// A phone's export: 2.1 and 3.0 cards, folded, quoted-printable, a photo.
const std::string kExport =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen=20M=C3=BC=\r\nller\r\nBDAY:1958-01-03\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n AAAAAAAAAAAAAAAAAAAAAAAAA\r\n\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:3M Firma\r\nBDAY;VALUE=date:--0705\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva Meier\r\nBDAY:1604-12-24\r\nitem1.X-ABDATE:2005-09-12\r\n"
    "item1.X-ABLabel:_$!<Anniversary>!$_\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Kaputt\r\nBDAY:0000\r\nEND:VCARD\r\n";

// The listing's line of a day in the whole-year listing from 2 July 2025.
std::string DayLine(const std::string& listing, const std::string& date) {
  const std::size_t at = listing.find(date);
  if (at == std::string::npos) return {};
  const std::size_t start = listing.rfind('\n', at);
  const std::size_t end = listing.find("\r\n", at);
  return listing.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(ImportMode, IntoANewListShownWithAgesAndOnceOnly) {
  TempFolder folder;
  folder.Write("kontakte.vcf", kExport);
  const auto first = RunTagesblick({"--vcard=kontakte.vcf", "--datei", "geb.kal"}, folder.path);
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.err,
            "kontakte.vcf: 4 Kontakte, 4 Eintr\u00e4ge \u00fcbernommen, 0 schon vorhanden, 1 ohne lesbares Datum "
            "(Zeile 26: BDAY:0000)\nNeue Liste geb.kal angelegt (4 Eintr\u00e4ge)\n");
  const std::string list = ReadWholeFile(folder.path + "/geb.kal");
  EXPECT_EQ(list,
            "03.01.1958 J\xC3\xBCrgen M\xC3\xBCller\n05.07.0000 3M Firma\n12.09.2005 Jahrestag Eva Meier\n"
            "24.12. Eva Meier\n");

  const auto listing = RunTagesblick({"--datei=geb.kal", "--datum=02.07.2025", "182"}, folder.path);
  EXPECT_EQ(listing.exitStatus, 0);
  struct Case {
    const char* date;
    const char* line;
  };
  const Case cases[] = {
      {" 5. 7.2025", "   Samstag  5. 7.2025 \x1b[32m 3M Firma "},
      {"12. 9.2025", "   Freitag 12. 9.2025 \x1b[32m Jahrestag Eva Meier 20 "},
      {"24.12.2025", "  Mittwoch 24.12.2025 \x1b[32m Eva Meier "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    std::string shown = DayLine(listing.out, c.date);
    std::string expected = c.line;
    // The redirected listing carries no colour sequences.
    expected.erase(expected.find('\x1b'), 6);
    EXPECT_EQ(shown, expected);
  }

  struct stat before {};
  ASSERT_EQ(stat((folder.path + "/geb.kal").c_str(), &before), 0);
  const auto second = RunTagesblick({"--vcard", "kontakte.vcf", "--datei=geb.kal"}, folder.path);
  EXPECT_EQ(second.exitStatus, 0);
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
  folder.Write("geb.kal", "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n24.12. Heiligabend\r\n99.12.\r\n");
  folder.Write("k.vcf", kExport + "BEGIN:VCARD\r\nFN:\xC5\x81ucja\r\nBDAY:1990-03-04\r\nEND:VCARD\r\n");
  const auto result = RunTagesblick({"--vcard=k.vcf"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"),
            "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n05.07.0000 3M Firma\r\n12.09.2005 Jahrestag Eva Meier\r\n"
            "24.12. Heiligabend\r\n24.12. Eva Meier\r\n99.12.\r\n");
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal.bak"),
            "; Liste\r\n03.01.1958 J\x81rgen M\x81ller\r\n24.12. Heiligabend\r\n99.12.\r\n");
  EXPECT_EQ(result.err,
            "k.vcf: 5 Kontakte, 3 Eintr\u00e4ge \u00fcbernommen, 1 schon vorhanden, 1 ohne lesbares Datum "
            "(Zeile 26: BDAY:0000), 1 nicht in Codepage 437 darstellbar (Zeile 28: \u0141ucja)\n"
            "geb.kal ist in Codepage 437 geschrieben; in UTF-8 umgeschrieben nimmt die Liste jeden Namen auf: "
            "iconv -f cp437 -t utf-8 geb.kal > geb.kal.utf8 && mv geb.kal.utf8 geb.kal\n"
            "geb.kal: 3 Eintr\u00e4ge eingef\u00fcgt; die alte Fassung liegt in geb.kal.bak\n");
}

TEST(ImportMode, StandardInputToStandardOutput) {
  TempFolder folder;
  folder.Write("k.vcf", kExport);
  folder.Write("geb.kal", "01.01. Neujahr\n");
  const auto result = RunCommand(
      {"/bin/sh", "-c", std::string("'") + TAGESBLICK_BINARY + "' --vcard k.vcf --datei - < geb.kal"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "01.01. Neujahr\n03.01.1958 J\xC3\xBCrgen M\xC3\xBCller\n05.07.0000 3M Firma\n"
            "12.09.2005 Jahrestag Eva Meier\n24.12. Eva Meier\n");
  EXPECT_EQ(ReadWholeFile(folder.path + "/geb.kal"), "01.01. Neujahr\n");
}

// An export large enough to be read in parts gives the list that the same
// bytes give through a pipe, which is read in turn.
TEST(ImportMode, LargeExportAsThroughAPipe) {
  TempFolder folder;
  std::string book;
  const std::string photo = " " + std::string(74, 'Q') + "\r\n";
  for (int card = 0; book.size() < 9 * 1024 * 1024; ++card) {
    const std::string date =
        std::to_string(1910 + card % 90) + "-" + std::to_string(10 + card % 3) + "-" + std::to_string(10 + card % 19);
    book += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontakt " + std::to_string(card) +
            "\r\nBDAY:" + (card % 97 == 5 ? "x" : date) + "\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n";
    for (int line = 0; line < 40; ++line) book += photo;
    book += "END:VCARD\r\n";
  }
  folder.Write("k.vcf", book);
  const auto fromFile = RunCommand(
      {"/bin/sh", "-c", std::string("'") + TAGESBLICK_BINARY + "' --vcard k.vcf --datei - < /dev/null"}, folder.path);
  const auto fromPipe = RunCommand(
      {"/bin/sh", "-c", std::string("cat k.vcf | '") + TAGESBLICK_BINARY + "' --vcard - --datei a.kal && cat a.kal"},
      folder.path);
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;
  ASSERT_EQ(fromPipe.exitStatus, 0) << fromPipe.err;
  EXPECT_GT(fromFile.out.size(), 50000U);
  EXPECT_EQ(fromFile.out, fromPipe.out);
  // The same counts in the summary, and the same lines named.
  const auto summary = [](const std::string& err) { return err.substr(err.find(':'), err.find('\n') - err.find(':')); };
  EXPECT_NE(fromFile.err.find("(Zeile 234: BDAY:x; Zeile 4696: BDAY:x;"), std::string::npos) << fromFile.err;
  EXPECT_EQ(summary(fromFile.err), summary(fromPipe.err));
}

TEST(ImportMode, PerUserListWhenNoneIsHere) {
  TempFolder folder;
  folder.Write("k.vcf", "BEGIN:VCARD\nFN:Eva\nBDAY:--0517\nEND:VCARD\n");
  const std::string config = folder.path + "/config";
  const auto result = RunTagesblick({"--vcard=k.vcf"}, folder.path, {"XDG_CONFIG_HOME=" + config});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(config + "/tagesblick/geb.kal"), "17.05. Eva\n");
  EXPECT_NE(result.err.find("Neue Liste " + config + "/tagesblick/geb.kal angelegt"), std::string::npos) << result.err;
}

TEST(ImportMode, FailuresLeaveTheListAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"missing file",
       {"--vcard=fehlt.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: fehlt.vcf: Datei nicht gefunden; die Liste bleibt, wie sie war\n"},
      {"no card",
       {"--vcard=leer.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: leer.vcf: keine Visitenkarte (BEGIN:VCARD) gefunden; die Liste bleibt, wie sie war\n"},
      {"one of two files fails",
       {"--vcard=k.vcf", "--vcard", "leer.vcf", "--datei=geb.kal"},
       1,
       "tagesblick: leer.vcf: keine Visitenkarte (BEGIN:VCARD) gefunden; die Liste bleibt, wie sie war\n"},
      {"a folder",
       {"--vcard=.", "--datei=geb.kal"},
       1,
       "tagesblick: .: ist ein Verzeichnis; die Liste bleibt, wie sie war\n"},
  };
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

TEST(ImportMode, FileSizeLimitGivesTheMessage) {
  TempFolder folder;
  std::string list;
  while (list.size() < 64 * 1024) list += "; Kommentar am Kopf der Liste\n";
  folder.Write("geb.kal", list);
  folder.Write("k.vcf", kExport);
  // 16 blocks of 512 bytes: room for the message, not for the list; the
  // signal is not ignored by the shell, so the program must ignore it.
  const auto result = RunCommand(
      {"/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" --vcard=k.vcf --datei geb.kal", TAGESBLICK_BINARY}, folder.path);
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
  ASSERT_EQ(mkfifo((folder.path + "/fifo.kal").c_str(), 0644), 0);
  ASSERT_EQ(symlink("k.vcf", (folder.path + "/link.kal").c_str()), 0);
  const struct {
    const char* list;
    const char* err;
  } cases[] = {
      {"fifo.kal",
       "tagesblick: fifo.kal: nicht geschrieben (eine benannte Pipe, keine Datei); die Liste bleibt, wie sie war\n"},
      {"k.vcf",
       "tagesblick: k.vcf: ist die Liste selbst, in die die Eintr\u00e4ge kommen sollen; die Liste bleibt, wie sie "
       "war\n"},
      {"link.kal",
       "tagesblick: k.vcf: ist die Liste selbst, in die die Eintr\u00e4ge kommen sollen; die Liste bleibt, wie sie "
       "war\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const auto result = RunTagesblick({"--vcard=k.vcf", "--datei", c.list}, folder.path);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWholeFile(folder.path + "/k.vcf"), kExport);
  }
}

}  // namespace
}  // namespace tagesblick
