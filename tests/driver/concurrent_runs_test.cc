// Many runs at once on the same lists, as a scheduled import meets a login
// and another import: twenty imports into a list that does not exist yet and
// twenty into one that does, with sorts and listings among them. Every run
// waits its turn; none fails and no entry is lost or doubled.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::ReadWholeFile;
using testing::RunCommand;
using testing::TempFolder;

constexpr int kImports = 20;
constexpr int kRounds = 10;
constexpr int kCardsPerFile = 3;
constexpr int kListings = 4;

// The name of card `card` of file `file`, unique over all files.
std::string CardName(int file, int card) { return "Kontakt " + std::to_string(file) + "-" + std::to_string(card); }

// "01.02. Kontakt 1-0": the list line an import makes of the card.
std::string CardLine(int file, int card) {
  const int day = 1 + (file * kCardsPerFile + card) % 28;
  const int month = 1 + file % 12;
  const auto twoDigits = [](int number) { return std::string(number < 10 ? "0" : "") + std::to_string(number); };
  return twoDigits(day) + "." + twoDigits(month) + ". " + CardName(file, card);
}

std::string VcardFile(int file) {
  std::string cards;
  for (int card = 0; card < kCardsPerFile; ++card) {
    const std::string line = CardLine(file, card);
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + CardName(file, card) + "\r\nBDAY:--" + line.substr(3, 2) +
             line.substr(0, 2) + "\r\nEND:VCARD\r\n";
  }
  return cards;
}

std::size_t Occurrences(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) {
    if (at == 0 || text[at - 1] == '\n') ++count;
  }
  return count;
}

// Each run's exit status lands in a file of its own, named after the run.
const char kScript[] = R"(bin=$0
i=1
while [ $i -le 20 ]; do
  ( "$bin" --vcard=k$i.vcf --datei neu.kal >/dev/null 2>&1; echo $? > status.neu.$i ) &
  ( "$bin" --vcard=k$i.vcf --datei alt.kal >/dev/null 2>&1; echo $? > status.alt.$i ) &
  if [ $i -le 4 ]; then
    ( "$bin" --datei alt.kal --datum=01.01.2024 366 > listing.$i 2>&1; echo $? > status.listing.$i ) &
  fi
  if [ $i -eq 10 ]; then
    ( "$bin" --sortieren --datei alt.kal >/dev/null 2>&1; echo $? > status.sort ) &
  fi
  i=$((i + 1))
done
wait
)";

TEST(ConcurrentRuns, EveryImportWaitsItsTurnAndEveryEntryIsThereOnce) {
  TempFolder folder;
  for (int file = 1; file <= kImports; ++file) folder.Write("k" + std::to_string(file) + ".vcf", VcardFile(file));
  const std::string before = "; Liste von Hand\n31.12. Silvester\n01.01. Neujahr\n";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::remove((folder.path + "/neu.kal").c_str());
    folder.Write("alt.kal", before);
    const ProcessResult run = RunCommand({"/bin/sh", "-c", kScript, TAGESBLICK_BINARY}, folder.path);
    ASSERT_EQ(run.exitStatus, 0);
    for (int file = 1; file <= kImports; ++file) {
      for (const char* list : {"neu", "alt"}) {
        EXPECT_EQ(ReadWholeFile(folder.path + "/status." + list + "." + std::to_string(file)), "0\n")
            << list << " " << file;
      }
    }
    EXPECT_EQ(ReadWholeFile(folder.path + "/status.sort"), "0\n");
    for (int listing = 1; listing <= kListings; ++listing) {
      EXPECT_EQ(ReadWholeFile(folder.path + "/status.listing." + std::to_string(listing)), "0\n")
          << ReadWholeFile(folder.path + "/listing." + std::to_string(listing));
    }
    const std::string made = ReadWholeFile(folder.path + "/neu.kal");
    const std::string grown = ReadWholeFile(folder.path + "/alt.kal");
    for (int file = 1; file <= kImports; ++file) {
      for (int card = 0; card < kCardsPerFile; ++card) {
        EXPECT_EQ(Occurrences(made, CardLine(file, card)), 1U) << CardLine(file, card);
        EXPECT_EQ(Occurrences(grown, CardLine(file, card)), 1U) << CardLine(file, card);
      }
    }
    for (const char* line : {"; Liste von Hand", "31.12. Silvester", "01.01. Neujahr"}) {
      EXPECT_EQ(Occurrences(grown, line), 1U) << line;
    }
  }
}

}  // namespace
}  // namespace tagesblick
