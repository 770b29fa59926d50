// A list read from a stream (a pipe, a FIFO, standard input) lists the same
// days as the same bytes in a file, across New Year too.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/listing.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

// An entry on every day of a year, with a text long enough that `repeat`
// copies of the year pass the read block of 64 KiB, and an end mark.
std::string YearOfEntries(int repeat) {
  static const int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string list = ";Kopfzeile\r\n";
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= kMonthDays[month - 1]; ++day) {
      char date[32];
      std::snprintf(date, sizeof date, "%02d.%02d.%04d", day, month, 1900 + day + month);
      for (int copy = 0; copy < repeat; ++copy) {
        list += std::string(date) + " Eintrag " + std::to_string(copy) + " am " + date + " mit Text\r\n";
      }
    }
  }
  return list + "99.12. Ende\r\n";
}

// The list given as a file, through a pipe on standard input, as a FIFO
// named by --datei, and as a file on standard input.
struct Reading {
  const char* name;
  std::vector<std::string> (*command)(const std::string& list, const std::string& fifo);
};

std::vector<std::string> AsFile(const std::string& list, const std::string&) {
  return {TAGESBLICK_BINARY, "--datei=" + list};
}
std::vector<std::string> ThroughPipe(const std::string& list, const std::string&) {
  return {"sh", "-c", "list=$1; shift; cat \"$list\" | \"$0\" --datei - \"$@\"", TAGESBLICK_BINARY, list};
}
std::vector<std::string> FromFifo(const std::string& list, const std::string& fifo) {
  return {"sh",
          "-c",
          "list=$1; fifo=$2; shift 2; cat \"$list\" > \"$fifo\" & exec \"$0\" --datei \"$fifo\" \"$@\"",
          TAGESBLICK_BINARY,
          list,
          fifo};
}
std::vector<std::string> FileOnStandardInput(const std::string& list, const std::string&) {
  return {"sh", "-c", "list=$1; shift; exec \"$0\" --datei - \"$@\" < \"$list\"", TAGESBLICK_BINARY, list};
}

ProcessResult RunReading(const Reading& reading, const TempFolder& folder, const std::string& list,
                         const std::vector<std::string>& arguments) {
  const std::string fifo = folder.path + "/fifo";
  unlink(fifo.c_str());
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> command = reading.command(list, fifo);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, folder.path);
}

TEST(ListStreams, SameListingAsTheFileAcrossNewYear) {
  const Reading readings[] = {
      {"pipe on standard input", ThroughPipe},
      {"FIFO", FromFifo},
      {"file on standard input", FileOnStandardInput},
  };
  struct Case {
    const char* name;
    int repeat;
    std::vector<std::string> arguments;
    const char* entry;  // one that the listing must show: after New Year, where it has one
  };
  const Case cases[] = {
      {"small list, one New Year", 1, {"--datum=31.12.2024", "3"}, " Eintrag 0 am 02.01.1903 mit Text 122 "},
      {"list past the read block, one New Year",
       8,
       {"--datum=01.01.2025", "2"},
       " Eintrag 7 am 02.01.1903 mit Text 122 "},
      {"two New Years", 8, {"--datum=01.07.2025", "400"}, " Eintrag 3 am 05.06.1911 mit Text 115 "},
      {"within one year", 8, {"--datum=01.07.2025", "5"}, " Eintrag 2 am 05.07.1912 mit Text 113 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string list = folder.Write("liste.kal", YearOfEntries(c.repeat));
    const ProcessResult fromFile = RunReading({"file", AsFile}, folder, list, c.arguments);
    ASSERT_EQ(fromFile.exitStatus, 0);
    EXPECT_NE(fromFile.out.find(c.entry), std::string::npos);
    for (const Reading& reading : readings) {
      SCOPED_TRACE(reading.name);
      const ProcessResult result = RunReading(reading, folder, list, c.arguments);
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(result.out == fromFile.out) << "the listing differs from the file's";
    }
  }
}

// Standard input that a shell has already read a line of is read again at
// New Year from where the program found it, not from the file's top.
TEST(ListStreams, StandardInputReadAgainFromWhereItStood) {
  TempFolder folder;
  const std::string rest = "01.01.1950 Neujahrskind\r\n31.12.1960 Silvester\r\n99.12. Ende\r\n";
  const std::string list = folder.Write("liste.kal", "01.01.1900 Schon gelesen\r\n" + rest);
  const std::string restList = folder.Write("rest.kal", rest);
  const std::vector<std::string> arguments = {"--datum=31.12.2024", "1"};
  const ProcessResult fromRest = RunReading({"file", AsFile}, folder, restList, arguments);
  ASSERT_EQ(fromRest.exitStatus, 0);
  const ProcessResult result =
      RunCommand({"sh", "-c", "{ read -r line; exec \"$0\" --datei - \"$2\" \"$3\"; } < \"$1\"", TAGESBLICK_BINARY,
                  list, arguments[0], arguments[1]},
                 folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, fromRest.out);
  EXPECT_NE(result.out.find("Neujahrskind 75"), std::string::npos);
}

// Writes `lines` long lines dated 15 June, then an entry on 31 December
// and the end mark, in pieces: the test must not hold them all at once.
void WriteLongList(const std::string& path, std::size_t lines) {
  std::ofstream file(path, std::ios::binary);
  file << "01.01.1950 Neujahrskind\r\n";
  const std::string line = "15.06.1960 " + std::string(1000, 'x') + "\r\n";
  for (std::size_t i = 0; i < lines; ++i) file << line;
  file << "31.12.1960 Silvester\r\n99.12. Ende\r\n";
}

TEST(ListStreams, LongerStreamShowsNoEntriesAfterNewYearAndSaysSo) {
  TempFolder folder;
  const std::string list = folder.path + "/liste.kal";
  // 67 000 lines of 1013 bytes: a little more than 64 MiB.
  WriteLongList(list, 67'000);
  const std::vector<std::string> arguments = {"--datum=31.12.2024", "1"};
  const ProcessResult fromFile = RunReading({"file", AsFile}, folder, list, arguments);
  ASSERT_EQ(fromFile.exitStatus, 0);
  EXPECT_EQ(fromFile.out,
            "    Montag 30.12.2024 KW1 \r\n"
            "  Dienstag 31.12.2024 Silvester 64 \r\n"
            "  Mittwoch  1. 1.2025 Neujahrskind 75 \r\n");
  const ProcessResult fromPipe = RunReading({"pipe", ThroughPipe}, folder, list, arguments);
  EXPECT_EQ(fromPipe.exitStatus, 0);
  EXPECT_EQ(fromPipe.out,
            "    Montag 30.12.2024 KW1 \r\n"
            "  Dienstag 31.12.2024 Silvester 64 \r\n"
            "  Mittwoch  1. 1.2025 \r\n");
  EXPECT_EQ(fromPipe.err, std::string("tagesblick: ") + kStreamTooLongNotice + "\n");
}

TEST(ListStreams, StreamJustWithinTheLimitIsReadAgain) {
  TempFolder folder;
  const std::string list = folder.path + "/liste.kal";
  // 65 500 lines of 1013 bytes: a little less than 64 MiB.
  WriteLongList(list, 65'500);
  const ProcessResult fromPipe = RunReading({"pipe", ThroughPipe}, folder, list, {"--datum=31.12.2024", "1"});
  EXPECT_EQ(fromPipe.exitStatus, 0);
#ifndef TAGESBLICK_SANITIZED
  // The copy, and not much more: growing it moves nothing.
  EXPECT_LE(fromPipe.peakResidentKiB, 64 * 1024 + 4096);
#endif
  EXPECT_EQ(fromPipe.out,
            "    Montag 30.12.2024 KW1 \r\n"
            "  Dienstag 31.12.2024 Silvester 64 \r\n"
            "  Mittwoch  1. 1.2025 Neujahrskind 75 \r\n");
  EXPECT_EQ(fromPipe.err, "");
}

TEST(ListStreams, WindowWithinOneYearKeepsNothing) {
#ifdef TAGESBLICK_SANITIZED
  GTEST_SKIP() << "memory is measured on the plain build";
#else
  TempFolder folder;
  const std::string list = folder.path + "/liste.kal";
  WriteLongList(list, 67'000);
  const ProcessResult small =
      RunReading({"pipe", ThroughPipe}, folder, TAGESBLICK_SOURCE_DIR "/examples/geb.kal", {"--datum=10.04.2024"});
  ASSERT_EQ(small.exitStatus, 0);
  // The whole stream is read: the day listed lies after all of June.
  const ProcessResult within = RunReading({"pipe", ThroughPipe}, folder, list, {"--datum=10.07.2024", "3"});
  ASSERT_EQ(within.exitStatus, 0);
  EXPECT_LE(within.peakResidentKiB, small.peakResidentKiB + 1024)
      << "sample " << small.peakResidentKiB << " KiB, long stream " << within.peakResidentKiB << " KiB";
#endif
}

}  // namespace
}  // namespace tagesblick
