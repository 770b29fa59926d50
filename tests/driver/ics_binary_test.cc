// tagesblick --ics as a user runs it: the calendar alone on standard output,
// the summary and any failure on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

// Two entries, one with a year and one on 29.02. without, and a closing 99.12. line. The summaries
// expected below say 2, so the closing line is not counted as an entry.
constexpr char kList[] = "03.01.1958 Anna\r\n29.02. Schalttag\r\n99.12. Ende\r\n";

TEST(IcsBinary, CalendarOnOutputSummaryOnError) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  const auto result = RunTagesblick({"--ics", "--datum=24.12.2026"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.out.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(result.out.ends_with("END:VCALENDAR\r\n"));
  EXPECT_EQ(result.err, "geb.kal: 2 Eintr\u00e4ge als Kalender\n");
}

// A list from standard input has no time of its own: the stamp is the run's.
TEST(IcsBinary, ListFromStandardInput) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  const auto fromFile = RunTagesblick({"--ics", "--datum=24.12.2026"}, folder.path);
  // The shell is here for its redirection: the same bytes reach the program as standard input,
  // which "--datei -" names as the list.
  const auto fromInput =
      RunCommand({"/bin/sh", "-c", TAGESBLICK_BINARY " --ics --datum=24.12.2026 --datei - < geb.kal"}, folder.path);
  EXPECT_EQ(fromInput.exitStatus, 0);
  EXPECT_EQ(fromInput.err, "Standardeingabe: 2 Eintr\u00e4ge als Kalender\n");
  const auto withoutStamps = [](std::string calendar) {
    // Cuts from "DTSTAMP:" up to its CR LF and leaves the line end standing, so each calendar
    // keeps an empty line in the same places and the two stay comparable.
    for (std::size_t at = calendar.find("DTSTAMP:"); at != std::string::npos; at = calendar.find("DTSTAMP:", at + 1)) {
      calendar.erase(at, calendar.find("\r\n", at) - at);
    }
    return calendar;
  };
  EXPECT_EQ(withoutStamps(fromInput.out), withoutStamps(fromFile.out));
}

TEST(IcsBinary, MissingListReportsOnErrorAndFails) {
  TempFolder folder;
  const auto result = RunTagesblick({"--ics", "--datei=fehlt.kal"}, folder.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tagesblick: fehlt.kal: nicht zu lesen (nicht vorhanden); kein Kalender geschrieben\n");
}

TEST(IcsBinary, WordOrSecondModeIsAUsageError) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  // The first element spells out its type because none can be deduced from the bare braces of the
  // other two.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--ics", "andere.kal"}, {"--ics", "--pruefen"}, {"--sortieren", "--ics"}}) {
    SCOPED_TRACE(arguments[1]);
    const auto result = RunTagesblick(arguments, folder.path);
    // Status 2 is for a command line that does not fit; a list that cannot be read, or output that
    // cannot be written, gives 1.
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("tagesblick: ")) << result.err;
  }
}

TEST(IcsBinary, FullOutputDeviceFailsWithMessage) {
  TempFolder folder;
  folder.Write("geb.kal", kList);
  // On Linux each write to /dev/full fails with "no space left". Only standard output goes there,
  // so the message still arrives in result.err.
  const auto result = testing::RunTagesblickWritingTo({"--ics"}, folder.path, "/dev/full");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "tagesblick: Standardausgabe: nicht geschrieben (kein Platz mehr auf dem Ger\u00e4t)\n");
}

}  // namespace
}  // namespace tagesblick
