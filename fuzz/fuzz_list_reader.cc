// The list-file reader over any file bytes and a run of listed days. Three
// readers go over the same bytes line by line: from memory with the fast
// path, from memory by the byte rules alone (ReadListLineBytewise), and from
// a file in blocks with the fast path. The walk over the days goes by the
// rules alone (EntriesForDayByRules), with the fast path from memory and in
// blocks, with the blocks classed as a machine without AVX2 does
// (EntriesForDayWithoutAvx2), and from a pipe kept for New Year.
// They must give the same lines and the same entries texts, byte for byte;
// the date fields must read as the number rules read them; every entries
// text begins with the green sequence and a blank.
//
// Input: year, first day (two bytes), number of days, block size, then the
// file's bytes. Block sizes from 1 to 64 bytes cut lines anywhere; from 32
// bytes to 4 KiB the buffer holds many 64-byte blocks between reads.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/entries_for_day.h"
#include "entries/list_file.h"
#include "entries/listing_state.h"
#include "fuzz_check.h"
#include "text/failure.h"

namespace tagesblick::fuzz {
namespace {

constexpr std::size_t kControlBytes = 5;
constexpr std::string_view kEntriesStart = "\x1b[32m ";

bool SameLine(const ListLine& a, const ListLine& b) {
  return a.columns == b.columns && a.text == b.text && a.textCut == b.textCut && a.number == b.number;
}

bool IsKnownEntriesFailure(const Failure& failure) {
  return failure.number == ErrorNumber::kOverflow || failure.number == ErrorNumber::kTypeMismatch;
}

// A file holding `bytes`, read through a descriptor in blocks of `blockSize`.
ListFile ListFileInBlocks(std::string_view bytes, std::size_t blockSize) {
  const int fd = memfd_create("geb.kal", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t got = write(fd, bytes.data() + written, bytes.size() - written);
    Check(got > 0, "write to the memory file");
    written += static_cast<std::size_t>(got);
  }
  Check(lseek(fd, 0, SEEK_SET) == 0, "lseek");
  ListFile file = ListFileFromDescriptor(fd);
  file.blockSize = blockSize;
  return file;
}

// The same bytes from a pipe, kept to be read again, in blocks of
// `blockSize`. Nothing when the pipe cannot hold them all.
std::optional<ListFile> KeptPipeInBlocks(std::string_view bytes, std::size_t blockSize) {
  int ends[2];
  Check(pipe2(ends, O_CLOEXEC) == 0, "pipe2");
  const int room = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  if (room < 0 || bytes.size() > static_cast<std::size_t>(room)) {
    close(ends[0]);
    close(ends[1]);
    return std::nullopt;
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t got = write(ends[1], bytes.data() + written, bytes.size() - written);
    Check(got > 0, "write to the pipe");
    written += static_cast<std::size_t>(got);
  }
  close(ends[1]);
  ListFile file = ListFileFromDescriptor(ends[0]);
  file.blockSize = blockSize;
  KeepStreamForRewind(file);
  return file;
}

struct Fields {
  bool failed = false;
  ErrorNumber number{};
  DateFields fields;
};

template <typename Read>
Fields FieldsOf(const ListLine& line, Read read) {
  Fields result;
  try {
    result.fields = read(line);
  } catch (const Failure& failure) {
    result.failed = true;
    result.number = failure.number;
  }
  return result;
}

// Line by line: the readers agree, and the date fields read as the number
// rules read them.
void CheckLines(std::array<ListFile, 3>& files) {
  for (;;) {
    std::array<ListLine, 3> lines;
    const std::array<bool, 3> got{ReadListLine(files[0], lines[0]), ReadListLineBytewise(files[1], lines[1]),
                                  ReadListLine(files[2], lines[2])};
    Check(got[0] == got[1] && got[1] == got[2], "the readers end at the same line");
    if (!got[0]) return;
    Check(SameLine(lines[0], lines[1]), "the fast path reads a line as the byte rules do");
    Check(SameLine(lines[2], lines[1]), "reading in blocks changes no line");
    if (IsUndated(lines[1])) continue;
    const Fields fast = FieldsOf(lines[1], ReadDateFields);
    const Fields rules = FieldsOf(lines[1], DateFieldsByRules);
    Check(fast.failed == rules.failed, "the date fields fail as the number rules fail");
    if (fast.failed) {
      Check(fast.number == rules.number, "with the same error");
    } else {
      Check(fast.fields.day == rules.fields.day && fast.fields.month == rules.fields.month &&
                fast.fields.birthYear == rules.fields.birthYear,
            "the date fields read as the number rules read them");
    }
    // The fast reading, of the columns alone and of them with more bytes
    // after them (all marked at once), takes a line or not alike, and reads
    // it as the number rules do.
    DateFields ofColumns;
    DateFields ofMore;
    const bool common = CommonDateFields(lines[1].columns, ofColumns);
    const bool commonOfMore =
        lines[1].columns.size() == kDateColumns && CommonDateFields(lines[1].columns + "0123456789&", ofMore);
    Check(commonOfMore == common, "the fast reading takes a line whatever follows its columns");
    if (common) {
      const auto same = [](const DateFields& a, const DateFields& b) {
        return a.day == b.day && a.month == b.month && a.birthYear == b.birthYear;
      };
      Check(!rules.failed && same(ofColumns, rules.fields) && same(ofMore, rules.fields),
            "the fast reading reads as the number rules read");
    }
  }
}

struct Walk {
  std::string texts;  // every entries text, one after the other
  bool failed = false;
  ErrorNumber number{};
};

// The driver's walk over the days, entries only.
Walk WalkDays(ListFile file, ColouredText (*entriesForDay)(ListingState&), Int16 year, Int16 firstDay, int days) {
  ListingState state;
  state.channel = std::move(file);
  state.year = year;
  state.day = firstDay;
  Walk walk;
  try {
    for (int i = 0; i < days; ++i) {
      const std::string entries = entriesForDay(state);
      Check(entries.starts_with(kEntriesStart), "an entries text begins with the green sequence and a blank");
      walk.texts += entries;
      walk.texts += '\n';
      state.day = Wrap16(state.day + 1);
      if (state.day > YearLength(state.year)) {
        state.day = 1;
        state.year = Wrap16(state.year + 1);
        RestartEntries(state);
      }
    }
  } catch (const Failure& failure) {
    Check(IsKnownEntriesFailure(failure), "the entries fail only with error 6 or 13");
    walk.failed = true;
    walk.number = failure.number;
  }
  CloseListFile(state.channel);
  return walk;
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  if (size < kControlBytes) return -1;
  const auto year = static_cast<Int16>(1990 + data[0] % 50);
  const auto firstDay = static_cast<Int16>((data[1] | (data[2] << 8)) % 420 - 10);
  const int days = 1 + data[3] % 48;
  const std::size_t blockSize = data[4] < 128 ? 1 + data[4] % 64 : std::size_t{32} * (data[4] - 127U);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + kControlBytes, size - kControlBytes);

  std::array<ListFile, 3> files{ListFileFromBytes(std::string(bytes)), ListFileFromBytes(std::string(bytes)),
                                ListFileInBlocks(bytes, blockSize)};
  CheckLines(files);
  for (ListFile& file : files) CloseListFile(file);

  const auto walk = [&](ListFile file, ColouredText (*entriesForDay)(ListingState&)) {
    return WalkDays(std::move(file), entriesForDay, year, firstDay, days);
  };
  const Walk rules = walk(ListFileFromBytes(std::string(bytes)), EntriesForDayByRules);
  const Walk fast = walk(ListFileFromBytes(std::string(bytes)), EntriesForDay);
  const Walk blocks = walk(ListFileInBlocks(bytes, blockSize), EntriesForDay);
  const Walk portable = walk(ListFileFromBytes(std::string(bytes)), EntriesForDayWithoutAvx2);
  Check(fast.texts == rules.texts && fast.failed == rules.failed && fast.number == rules.number,
        "the fast path gives the entries texts of the byte rules");
  Check(blocks.texts == rules.texts && blocks.failed == rules.failed && blocks.number == rules.number,
        "reading in blocks gives the same entries texts");
  Check(portable.texts == rules.texts && portable.failed == rules.failed && portable.number == rules.number,
        "the portable classing gives the same entries texts");
  if (std::optional<ListFile> pipe = KeptPipeInBlocks(bytes, blockSize)) {
    const Walk kept = walk(std::move(*pipe), EntriesForDay);
    Check(kept.texts == rules.texts && kept.failed == rules.failed && kept.number == rules.number,
          "a kept pipe gives the same entries texts, across New Year too");
  }
  return 0;
}
