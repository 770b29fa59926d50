// A whole run in-process: a list file, today's date and the argument text
// in, the console's output and the exit status out. The console is a dumb
// terminal's, where every byte of a text shows as a glyph, so each line feed
// in the output is a line end. A run that ends
// normally prints exactly 2 * span + 1 lines (one for a negative span); one
// that fails prints at most that many and ends with the failure report of a
// known error.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/text_console.h"
#include "driver/failure_report.h"
#include "driver/listing.h"
#include "fuzz_check.h"
#include "text/failure.h"
#include "text/number_from_text.h"
#include "text/rounding.h"

namespace tagesblick::fuzz {
namespace {

constexpr std::size_t kControlBytes = 4;
constexpr int kLargestSpan = 400;  // longer walks only slow the search down

// A list file that exists can only hold numbers that overflow or carry a
// wrong type mark; its end is no failure, and its lines cost bounded memory.
constexpr std::array<ErrorNumber, 2> kRunErrors = {ErrorNumber::kOverflow, ErrorNumber::kTypeMismatch};
constexpr std::array<FailurePlace, 12> kPlaces = {
    FailurePlace::kArgumentRounding,    FailurePlace::kClockDateRounding, FailurePlace::kOutOfMemory,
    FailurePlace::kDayOfYearRange,      FailurePlace::kOpenListFile,      FailurePlace::kLockListFile,
    FailurePlace::kReadListFile,        FailurePlace::kListFieldRounding, FailurePlace::kColourCodeRounding,
    FailurePlace::kNumberValueOverflow, FailurePlace::kNumberIntegerMark, FailurePlace::kNumberLongMark,
};

const std::string& ListFilePath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/tagesblick-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    Check(fd >= 0, "mkstemp");
    close(fd);
    return pattern;
  }();
  return path;
}

void WriteListFile(std::string_view bytes) {
  const int fd = open(ListFilePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  Check(fd >= 0, "open the list file");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t got = write(fd, bytes.data() + written, bytes.size() - written);
    Check(got > 0, "write the list file");
    written += static_cast<std::size_t>(got);
  }
  close(fd);
}

constexpr ConsoleMode kMode = ConsoleMode::kDumbTerminal;

std::size_t LineCount(std::string_view output) {
  std::size_t count = 0;
  for (const char c : output) count += c == '\n' ? 1 : 0;
  return count;
}

// The report of one of the known errors ends the output.
bool EndsWithKnownReport(std::string_view output) {
  for (const ErrorNumber number : kRunErrors) {
    for (const FailurePlace place : kPlaces) {
      TextConsole report;
      report.mode = kMode;
      WriteFailureReport(report, Failure{number, place});
      if (output.ends_with(report.output.View())) return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  if (size < kControlBytes) return -1;
  RunSetup setup;
  setup.today = CivilDate{static_cast<Int16>(1999 + data[2] % 80), static_cast<Int16>(1 + data[1] % 12),
                          static_cast<Int16>(1 + data[0] % 31)};
  const std::size_t argumentSize = std::min<std::size_t>(data[3] % 24, size - kControlBytes);
  const auto* bytes = reinterpret_cast<const char*>(data) + kControlBytes;
  setup.numberText.assign(bytes, argumentSize);
  setup.listFilePath = ListFilePath();

  // The span as the driver reads it, to know how many lines to expect.
  int span = 0;
  try {
    const std::size_t first = setup.numberText.find_first_not_of(' ');
    const std::string_view argument =
        first == std::string::npos ? std::string_view() : std::string_view(setup.numberText).substr(first);
    span = RoundToInt16(NumberFromText(argument), FailurePlace::kArgumentRounding);
  } catch (const Failure&) {
    span = 0;  // the run fails before it lists anything
  }
  if (span == 0) span = 5;
  if (std::abs(span) > kLargestSpan) return -1;
  const std::size_t lines = span < 0 ? 1 : static_cast<std::size_t>(2 * span + 1);

  WriteListFile(std::string_view(bytes + argumentSize, size - kControlBytes - argumentSize));
  TextConsole console;
  console.mode = kMode;
  const int status = RunListing(setup, console);
  ConsoleFinish(console);
  Check(status == 0 || status == 1, "the run ends with status 0 or 1");
  if (status == 0) {
    Check(LineCount(console.output.View()) == lines, "a run prints 2 * span + 1 lines, one for a negative span");
  } else {
    Check(EndsWithKnownReport(console.output.View()), "a failed run ends with the report of a known error");
    Check(LineCount(console.output.View()) <= lines + 2, "a failed run prints no more lines than the window has");
  }
  return 0;
}
