// The check of a list file over any bytes, held to its plain twins: the
// tally of the whole file taken in pieces of any size gives what each line
// judged by itself gives, and the check that passes over the lines needing
// no word names what reading every line names, byte for byte.
//
// Input: the tally's piece size, the year's offset from 1900, then the
// file's bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "entries/file_tally.h"
#include "entries/list_check.h"
#include "entries/list_file.h"
#include "fuzz_check.h"
#include "text/int16.h"

namespace tagesblick::fuzz {
namespace {

constexpr std::size_t kControlBytes = 2;

FileTally TallyInPieces(std::string_view bytes, std::size_t pieceSize, void (*take)(FileTally&, std::string_view)) {
  FileTally tally;
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) take(tally, bytes.substr(at, pieceSize));
  FinishTally(tally);
  return tally;
}

std::string Report(std::string_view bytes, Int16 year,
                   CheckTotals (*check)(ListFile&, Int16, const std::function<void(const ListProblem&)>&)) {
  ListFile file = ListFileFromBytes(std::string(bytes));
  std::string report;
  const CheckTotals totals =
      check(file, year, [&report](const ListProblem& problem) { report += ListProblemLine(problem, "-"); });
  return report + ListCheckSummary(totals, "-");
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  if (size < kControlBytes) return 0;
  const std::size_t pieceSize = data[0] < 128 ? 1 + data[0] % 64 : std::size_t{512} * (data[0] - 127U);
  const auto year = static_cast<Int16>(1900 + data[1]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + kControlBytes, size - kControlBytes);

  const FileTally fast = TallyInPieces(bytes, pieceSize, TallyBytes);
  const FileTally plain = TallyInPieces(bytes, bytes.size() + 1, TallyBytesByLines);
  const FileTally portable = TallyInPieces(bytes, pieceSize, TallyBytesWithoutAvx2);
  Check(fast.encoding.utf8Lines == plain.encoding.utf8Lines && fast.encoding.otherLines == plain.encoding.otherLines &&
            fast.encoding.windowsLines == plain.encoding.windowsLines,
        "the tally in pieces judges the lines' encoding as each line judged by itself");
  Check(fast.lineEnds == plain.lineEnds && fast.EditorLines() == plain.EditorLines() &&
            fast.byte26Line == plain.byte26Line && fast.lostLines == plain.lostLines,
        "the tally in pieces counts the lines and what follows a byte 26 as its twin");
  Check(portable.encoding.utf8Lines == fast.encoding.utf8Lines &&
            portable.encoding.otherLines == fast.encoding.otherLines &&
            portable.encoding.windowsLines == fast.encoding.windowsLines && portable.lineEnds == fast.lineEnds &&
            portable.byte26Line == fast.byte26Line && portable.lostLines == fast.lostLines,
        "the tally without AVX2 gives the same");
  Check(Report(bytes, year, CheckListFileInTurn) == Report(bytes, year, CheckListFileLineByLine),
        "passing over the plain lines names what reading each line names");
  return 0;
}
