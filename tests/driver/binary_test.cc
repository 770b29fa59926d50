// The built program as a user runs it, standard output redirected to a file.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::RunTagesblick;
using testing::RunTagesblickReadingOneLine;
using testing::RunTagesblickWritingTo;
using testing::TempFolder;

// Starts the built program in a temporary folder and checks its exit status, standard output and
// standard error byte by byte. The list file geb.kal is looked for in that folder, so a test
// writes it first unless its absence is the point or the run ends before it is needed. Failures at
// run time are reported on standard output with status 1, and wrong usage on standard error with
// status 2. If standard output itself fails, a message on standard error or the signal takes the
// place of the report.
TEST(TagesblickBinary, RedirectedListingIsPlainBytes) {
  TempFolder folder;
  folder.Write("geb.kal", "");
  // The plain argument 1 lists one day on either side of the given date, three lines in all.
  const auto result = RunTagesblick({"--datum=10.04.2024", "1"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  // Weekdays are right-aligned to ten columns, and lines end in CR LF even in a file.
  EXPECT_EQ(result.out,
            "  Dienstag  9. 4.2024 \r\n"
            "  Mittwoch 10. 4.2024 \r\n"
            "Donnerstag 11. 4.2024 \r\n");
  EXPECT_EQ(result.err, "");
}

TEST(TagesblickBinary, DateOptionAsTwoArguments) {
  TempFolder folder;
  folder.Write("geb.kal", "");
  // The "--" ends the options, so "-1" is read as a number and not as an unknown option. The
  // negative number lists just the day after the date.
  const auto result = RunTagesblick({"--datum", "1.1.2024", "--", "-1"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "  Dienstag  2. 1.2024 \r\n");
}

TEST(TagesblickBinary, OverflowingArgumentReportsAndFails) {
  TempFolder folder;
  folder.Write("geb.kal", "");
  const auto result = RunTagesblick({"--datum=10.04.2024", "40000"}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  // The umlaut is one byte of the old DOS code page, unlike the UTF-8 of the usage errors. The
  // literal is split after it because "be" would otherwise be read as more hex digits.
  EXPECT_EQ(result.out,
            "\r\n\x9A"
            "berlauf in Modul TREIBER  an Adresse 0001:0101\r\n");
}

// The folder has no geb.kal, yet the status is 2 and not the 1 of a missing list: arguments are
// checked before the list is opened.
TEST(TagesblickBinary, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--datum=31.02.2024"}, "tagesblick: ung\u00fcltiges Datum \u201e31.02.2024\u201c (erwartet TT.MM.JJJJ)\n"},
      {{"--datum=1.1.24"}, "tagesblick: ung\u00fcltiges Datum \u201e1.1.24\u201c (erwartet TT.MM.JJJJ)\n"},
      {{"--datum"}, "tagesblick: Option --datum verlangt ein Datum (TT.MM.JJJJ)\n"},
      {{"--farbe"}, "tagesblick: unbekannte Option \u201e--farbe\u201c\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto result = RunTagesblick(c.arguments, folder.path);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    // Each error is followed by the same hint line.
    EXPECT_EQ(result.err, std::string(c.error) + "Mehr mit \u201etagesblick --help\u201c.\n");
  }
}

// Both options must work without a list file. TAGESBLICK_VERSION has to be defined by the build as
// a string literal, as it is joined with its neighbours.
TEST(TagesblickBinary, HelpAndVersion) {
  TempFolder folder;
  const auto help = RunTagesblick({"--help"}, folder.path);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("--datum=TT.MM.JJJJ"), std::string::npos);
  EXPECT_EQ(RunTagesblick({"-h"}, folder.path).out, help.out);
  const auto version = RunTagesblick({"--version"}, folder.path);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "tagesblick " TAGESBLICK_VERSION "\n");
}

// The report goes to standard output and begins with an empty line, like that of the overflow.
TEST(TagesblickBinary, MissingListFileFailsWithReport) {
  TempFolder folder;
  const auto result = RunTagesblick({"--datum=10.04.2024"}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "\r\nDatei nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n");
}

// The failure report cannot reach a standard output that refuses bytes, so a
// short message on standard error stands in for it, whatever was to be
// written. The help and the version once ended with status 1 and no word.
TEST(TagesblickBinary, FullOutputDeviceFailsWithMessage) {
  TempFolder folder;
  folder.Write("geb.kal", "99.12. Ende\r\n");
  // The list exists, so that the only thing that can fail in the first two commands is the
  // writing.
  const std::vector<std::string> commands[] = {
      {"--datum=10.04.2024"}, {"--datum=10.04.2024", "--pruefen"}, {"--help"}, {"-h"}, {"--version"}};
  for (const auto& arguments : commands) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // Opening /dev/full works, but each write to it fails with "no space left on device".
    const auto result = RunTagesblickWritingTo(arguments, folder.path, "/dev/full");
    // The program has to end by itself, with a status, and not be killed.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "tagesblick: Standardausgabe: nicht geschrieben (kein Platz mehr auf dem Ger\u00e4t)\n");
  }
}

// As with `tagesblick | head -1`: the reader goes away after one line while
// most of the 6001 lines are still to be written.
TEST(TagesblickBinary, ClosedPipeEndsQuietlyBySigpipe) {
  TempFolder folder;
  folder.Write("geb.kal", "99.12. Ende\r\n");
  // 3000 days before and after the date, and the date itself, make the 6001 lines. The first is 23
  // January 2016, exactly 3000 days before 10 April 2024.
  const auto result = RunTagesblickReadingOneLine({"--datum=10.04.2024", "3000"}, folder.path);
  EXPECT_EQ(result.out, "   Samstag 23. 1.2016 \r\n");
  // The default action of SIGPIPE must stay in force; if the signal were ignored, the write would
  // fail and the program would end with a status instead.
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tagesblick
