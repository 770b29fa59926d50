// The list-file reader over any file bytes and a run of listed days. Four
// readers go over the same bytes: from memory with the fast path, from memory
// by the byte rules alone, from a file in blocks with the fast path, and from
// memory with the fast path classing blocks as a machine without AVX2 does;
// for the walk over the days a fifth reads them from a pipe kept for New
// Year.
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
void CheckLines(std::array<ListFile, 4>& files) {
  for (;;) {
    std::array<ListLine, 4> lines;
    std::array<bool, 4> got{};
    for (std::size_t i = 0; i < files.size(); ++i) got[i] = ReadListLine(files[i], lines[i]);
    Check(got[0] == got[1] && got[1] == got[2] && got[3] == got[1], "the readers end at the same line");
    if (!got[0]) return;
    Check(SameLine(lines[0], lines[1]), "the fast path reads a line as the byte rules do");
    Check(SameLine(lines[2], lines[1]), "reading in blocks changes no line");
    Check(SameLine(lines[3], lines[1]), "the portable classing reads a line as the byte rules do");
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
Walk WalkDays(ListFile file, Int16 year, Int16 firstDay, int days) {
  ListingState state;
  state.channel = std::move(file);
  state.year = year;
  state.day = firstDay;
  Walk walk;
  try {
    for (int i = 0; i < days; ++i) {
      const std::string entries = EntriesForDay(state);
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

std::array<ListFile, 4> Readers(std::string_view bytes, std::size_t blockSize) {
  std::array<ListFile, 4> files{ListFileFromBytes(std::string(bytes)), ListFileFromBytes(std::string(bytes)),
                                ListFileInBlocks(bytes, blockSize), ListFileFromBytes(std::string(bytes))};
  files[1].bytewise = true;
  files[3].portableScan = true;
  return files;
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

  std::array<ListFile, 4> files = Readers(bytes, blockSize);
  CheckLines(files);
  for (ListFile& file : files) CloseListFile(file);

  std::array<ListFile, 4> again = Readers(bytes, blockSize);
  const Walk fast = WalkDays(std::move(again[0]), year, firstDay, days);
  const Walk rules = WalkDays(std::move(again[1]), year, firstDay, days);
  const Walk blocks = WalkDays(std::move(again[2]), year, firstDay, days);
  const Walk portable = WalkDays(std::move(again[3]), year, firstDay, days);
  Check(fast.texts == rules.texts && fast.failed == rules.failed && fast.number == rules.number,
        "the fast path gives the entries texts of the byte rules");
  Check(blocks.texts == rules.texts && blocks.failed == rules.failed && blocks.number == rules.number,
        "reading in blocks gives the same entries texts");
  Check(portable.texts == rules.texts && portable.failed == rules.failed && portable.number == rules.number,
        "the portable classing gives the same entries texts");
  if (std::optional<ListFile> pipe = KeptPipeInBlocks(bytes, blockSize)) {
    const Walk kept = WalkDays(std::move(*pipe), year, firstDay, days);
    Check(kept.texts == rules.texts && kept.failed == rules.failed && kept.number == rules.number,
          "a kept pipe gives the same entries texts, across New Year too");
  }
  return 0;
}
