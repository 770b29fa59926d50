#include "driver/listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using namespace std::chrono;
using testing::TempFolder;

struct ListingRun {
  int status;
  std::vector<std::string> lines;  // without their CR LF
  std::string bytes;
};

ListingRun ListCaptured(CivilDate today, const std::string& numberText, const std::string& listBytes = "") {
  TempFolder folder;
  RunSetup setup;
  setup.numberText = numberText;
  setup.today = today;
  setup.listFilePath = folder.Write("geb.kal", listBytes);
  TextConsole console;  // plain, kept in memory
  ListingRun run{RunListing(setup, console), {}, std::string(console.output.View())};
  std::size_t start = 0;
  for (std::size_t end; (end = run.bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    run.lines.push_back(run.bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, run.bytes.size()) << "every line ends with CR LF";
  return run;
}

// What a listed day must look like when the list file has no entries,
// worked out with std::chrono: label, date, week on Mondays, the blank in
// front of the (empty) entries.
std::string ExpectedLine(sys_days date) {
  static const char* const kNames[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  const year_month_day ymd{date};
  const weekday wd{date};
  char text[64];
  std::snprintf(text, sizeof text, "%10s%3u.%2u.%d", kNames[wd.c_encoding()], unsigned{ymd.day()},
                unsigned{ymd.month()}, int{ymd.year()});
  std::string line = text;
  if (wd == Monday) {
    const sys_days thursday = date + days{3};
    const year isoYear = year_month_day{thursday}.year();
    const int week = static_cast<int>((thursday - sys_days{isoYear / January / 1}).count() / 7 + 1);
    line += " KW" + std::to_string(week);
  }
  return line + " ";
}

sys_days Days(CivilDate date) {
  return sys_days{year{date.year} / month{static_cast<unsigned>(date.month)} / day{static_cast<unsigned>(date.day)}};
}

TEST(RunListing, ListsEveryDayOfTheWindow) {
  struct Case {
    CivilDate today;
    const char* numberText;
    int firstOffset;  // the first listed day, from today
    int lines;
  };
  const Case cases[] = {
      {{2024, 4, 10}, "", -5, 11},                                           // no argument
      {{2024, 4, 10}, "0", -5, 11},                                          // 0 means the default
      {{2024, 4, 10}, "Hallo", -5, 11},                                      // so does a word
      {{2024, 4, 10}, "3", -3, 7},         {{2024, 4, 10}, "2.5", -2, 5},    // half to even
      {{2024, 4, 10}, "3.5", -4, 9},       {{2024, 4, 10}, "1 2", -12, 25},  // blanks inside the number are skipped
      {{2024, 1, 3}, "5", -5, 11},                                           // starts in 2023, into 2024
      {{2024, 12, 29}, "5", -5, 11},                                         // 31 December of a leap year is listed
      {{9999, 12, 29}, "5", -5, 11},                                         // into a year of five digits
      {{2024, 3, 1}, "60", -60, 121},      {{2024, 3, 1}, "61", -61, 123},
      {{2024, 4, 10}, "365", -365, 731},   {{2024, 4, 10}, "500", -500, 1001},  // two changes of year behind today
      {{2024, 4, 10}, "-3", 3, 1},                                              // negative: one line, after today
      {{2024, 12, 29}, "-5", 5, 1},                                             // normalised into 2025
      {{2024, 4, 10}, "-32768", 32768, 1},                                      // no wrap-around in the step ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("N=\"") + c.numberText + "\" on " + std::to_string(c.today.day) + "." +
                 std::to_string(c.today.month) + "." + std::to_string(c.today.year));
    const ListingRun run = ListCaptured(c.today, c.numberText);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), static_cast<std::size_t>(c.lines));
    for (int i = 0; i < c.lines; ++i) {
      ASSERT_EQ(run.lines[static_cast<std::size_t>(i)], ExpectedLine(Days(c.today) + days{c.firstOffset + i}))
          << "line " << i;
    }
  }
}

TEST(RunListing, LongestWindowEndsNormally) {
  const ListingRun run = ListCaptured({2024, 4, 10}, "32767");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 65535u);
  EXPECT_EQ(run.lines.front(), ExpectedLine(Days({2024, 4, 10}) - days{32767}));
  EXPECT_EQ(run.lines.back(), ExpectedLine(Days({2024, 4, 10}) + days{32767}));
}

TEST(RunListing, ExactBytesOfOneWindow) {
  const ListingRun run = ListCaptured({2024, 4, 10}, "2");
  EXPECT_EQ(run.bytes,
            "    Montag  8. 4.2024 KW15 \r\n"
            "  Dienstag  9. 4.2024 \r\n"
            "  Mittwoch 10. 4.2024 \r\n"
            "Donnerstag 11. 4.2024 \r\n"
            "   Freitag 12. 4.2024 \r\n");
}

// The years before 1000 take the general way, whose digits have no leading
// zero; the fast way for four-digit years must not reach below 1000.
TEST(RunListing, YearBelowThousandHasThreeDigits) {
  const ListingRun run = ListCaptured({1000, 1, 1}, "2");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.bytes,
            "    Montag 30.12.999 KW1 \r\n"
            "  Dienstag 31.12.999 \r\n"
            "  Mittwoch  1. 1.1000 \r\n"
            "Donnerstag  2. 1.1000 \r\n"
            "   Freitag  3. 1.1000 \r\n");
}

// Birth years after, equal to and before the listed year, and none, on
// both sides of New Year: the later year turns "after" into "equal".
TEST(RunListing, AgesOnBothSidesOfNewYear) {
  const ListingRun run = ListCaptured({2026, 12, 31}, "1",
                                      "01.01.2028 A\r\n"
                                      "01.01.2027 B\r\n"
                                      "01.01.2026 C\r\n"
                                      "01.01.0000 D\r\n"
                                      "31.12.2027 E\r\n"
                                      "31.12.2026 F\r\n"
                                      "31.12.1950 G\r\n"
                                      "31.12.0000 H\r\n"
                                      "99.12.\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.bytes,
            "  Mittwoch 30.12.2026 \r\n"
            "Donnerstag 31.12.2026 E F 0 G 76 H \r\n"
            "   Freitag  1. 1.2027 A B 0 C 1 D \r\n");
}

TEST(RunListing, FailureReportReplacesTheListing) {
  struct Case {
    const char* numberText;
    const char* report;
  };
  const Case cases[] = {
      {"40000",
       "\r\n\x9A"
       "berlauf in Modul TREIBER  an Adresse 0001:0101\r\n"},
      {"1E400",
       "\r\n\x9A"
       "berlauf in Modul TEXT     an Adresse 0005:0104\r\n"},
      {"2.5%", "\r\nUnvertr\x84gliche Datentypen in Modul TEXT     an Adresse 0005:0105\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numberText);
    const ListingRun run = ListCaptured({2024, 4, 10}, c.numberText);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.bytes, c.report);
  }
}

// The renderer writes character by character, so what stood before the bad
// code stays; the report follows at once.
TEST(RunListing, BadColourCodeInAnEntryEndsTheRun) {
  const ListingRun run = ListCaptured({2024, 4, 10}, "-1", "11.04.1974 A\x1b[40000mB\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.bytes,
            "Donnerstag 11. 4.2024 A"
            "\r\n\x9A"
            "berlauf in Modul KONSOLE  an Adresse 0004:0104\r\n");
}

TEST(RunListing, MissingListFileIsReported) {
  TempFolder folder;
  RunSetup setup;
  setup.today = {2024, 4, 10};
  setup.listFilePath = folder.path + "/geb.kal";
  TextConsole console;
  EXPECT_EQ(RunListing(setup, console), 1);
  EXPECT_EQ(console.output.View(), "\r\nDatei nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n");
}

TEST(RunListing, KeyWaitOnlyWhenInteractive) {
  TempFolder folder;
  RunSetup setup;
  setup.numberText = "40000";
  setup.today = {2024, 4, 10};
  setup.listFilePath = folder.Write("geb.kal", "");
  int waits = 0;
  setup.waitForKey = [&waits] { ++waits; };
  TextConsole console;
  EXPECT_EQ(RunListing(setup, console), 1);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(console.output.View(),
            "\r\n\x9A"
            "berlauf in Modul TREIBER  an Adresse 0001:0101\r\n"
            "\r\nBeliebige Taste zum Fortsetzen dr\x81"
            "cken\r\n");
}

}  // namespace
}  // namespace tagesblick
