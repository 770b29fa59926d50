// Micro-benchmarks of the program's hot paths: reading a number, passing over
// a large list file, and rendering a coloured line.
// `make bench` runs them; the README has the figures of one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/print_coloured.h"
#include "console/text_console.h"
#include "driver/listing.h"
#include "entries/entries_for_day.h"
#include "entries/list_file.h"
#include "entries/listing_state.h"
#include "text/number_from_text.h"

namespace tagesblick {
namespace {

constexpr std::array<std::string_view, 8> kNumberTexts = {
    "5", " 12.5", "1950", "  -3", "1E3", "&HFF", "Hallo", "25%",
};

void BM_NumberFromText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberFromText(kNumberTexts[i++ % kNumberTexts.size()]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NumberFromText);

// A list of `count` dated lines in ascending order over a leap year: texts of
// 20 to 40 bytes, four in five with a birth year, CR LF line ends.
std::string ListOfLines(int count) {
  constexpr std::array<int, 12> kMonthLengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr std::string_view kWords = "Anna Bernd Clara Dieter Geburtstag Hochzeitstag Namenstag Emil Frieda Gustav ";
  std::string list;
  unsigned seed = 1;
  for (int i = 0; i < count; ++i) {
    int dayOfYear = static_cast<int>(static_cast<long>(i) * 366 / count);
    int month = 0;
    while (dayOfYear >= kMonthLengths[static_cast<std::size_t>(month)])
      dayOfYear -= kMonthLengths[static_cast<std::size_t>(month++)];
    seed = seed * 1103515245U + 12345U;
    const std::size_t textSize = 20 + (seed >> 16) % 21;
    const std::size_t textStart = (seed >> 8) % 40;
    char date[16];
    if ((seed >> 4) % 5 != 0) {
      std::snprintf(date, sizeof date, "%02d.%02d.%04u ", dayOfYear + 1, month + 1, 1920 + (seed >> 20) % 100);
    } else {
      std::snprintf(date, sizeof date, "%02d.%02d. ", dayOfYear + 1, month + 1);
    }
    list += date;
    list += kWords.substr(textStart, textSize);
    list += "\r\n";
  }
  list += "99.12. Ende\r\n";
  return list;
}

// Passes over every line of the list on the last day of the year, as the
// reader does when the window ends on 31 December.
void ReadWholeList(benchmark::State& state, ColouredText (*entriesForDay)(ListingState&)) {
  constexpr int kLines = 1'000'000;
  const std::string list = ListOfLines(kLines);
  for (auto _ : state) {
    state.PauseTiming();
    ListingState listing;
    listing.channel = ListFileFromBytes(list);
    listing.year = 2024;
    listing.day = 366;
    state.ResumeTiming();
    benchmark::DoNotOptimize(entriesForDay(listing));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_ReadListOfAMillionLines(benchmark::State& state) { ReadWholeList(state, EntriesForDay); }
BENCHMARK(BM_ReadListOfAMillionLines)->Unit(benchmark::kMillisecond);

void BM_ReadListOfAMillionLinesByRules(benchmark::State& state) { ReadWholeList(state, EntriesForDayByRules); }
BENCHMARK(BM_ReadListOfAMillionLinesByRules)->Unit(benchmark::kMillisecond);

// A Monday's line with two entries, rendered for a colour terminal whose
// output is thrown away.
void BM_PrintColoured(benchmark::State& state) {
  const ColouredText line =
      "    \x1b[1;32mMontag  8. 4.2024\x1b[36m KW 15\x1b[32m Onkel J\x81rgen 50 Hochzeitstag Anna und Bernd 25 ";
  TextConsole console;
  console.mode = ConsoleMode::kTerminal;
  console.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) PrintColoured(console, line);
  ConsoleFinish(console);
  close(console.fd);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_PrintColoured);

// The whole walk of the longest window, 65535 days, onto plain output that
// is thrown away, over a list file whose one line lies past every day.
void BM_LongWalk(benchmark::State& state) {
  char folder[] = "/tmp/tagesblick-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  RunSetup setup;
  setup.numberText = "32767";
  setup.today = {2024, 4, 10};
  setup.listFilePath = std::string(folder) + "/geb.kal";
  if (std::FILE* list = std::fopen(setup.listFilePath.c_str(), "wb")) {
    std::fputs("99.12. Ende\r\n", list);
    std::fclose(list);
  }
  TextConsole console;
  console.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) benchmark::DoNotOptimize(RunListing(setup, console));
  ConsoleFinish(console);
  close(console.fd);
  unlink(setup.listFilePath.c_str());
  rmdir(folder);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 65535);
}
BENCHMARK(BM_LongWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tagesblick
