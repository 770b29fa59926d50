#include "contacts/contact_file.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "contacts/contact_parts.h"
#include "system/block_reading.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;
constexpr off_t kToTheEnd = -1;

// No part shorter than half of what is read in parts at all.
std::size_t PartsOfSize(off_t size, std::int64_t partedFrom) {
  return static_cast<std::size_t>(size / std::max<off_t>(1, partedFrom / 2));
}

// Reads the bytes from `from` to `to` (or to the end of the file) into
// `reading`, without moving the file's offset; ends early once a stop is
// asked for.
void ReadRange(int fd, off_t from, off_t to, ContactReading& reading, const std::stop_token& stop) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  for (off_t at = from; to == kToTheEnd || at < to;) {
    if (stop.stop_requested()) return;
    const std::size_t wanted = to == kToTheEnd ? kBlock : std::min(kBlock, static_cast<std::size_t>(to - at));
    const std::size_t got = ReadSomeAt(fd, buffer.get(), wanted, at);
    if (got == 0) return;
    FeedContactBytes(reading, std::string_view(buffer.get(), got));
    at += static_cast<off_t>(got);
  }
}

// The form of the file from `start`, as its first part's reading tells it.
VcardForm FormAt(int fd, off_t start) {
  std::array<char, kFormBytes> first{};
  std::size_t got = 0;
  try {
    got = ReadSomeAt(fd, first.data(), first.size(), start);
  } catch (const SystemError&) {
    // The form is then the default; the part's own read tells the failure.
  }
  const std::string_view bytes(first.data(), got);
  return VcardFormOf(bytes, bytes.size() < first.size()).value_or(VcardForm{});
}

// Where a later part may begin: a card's start at or after `near`, which
// lies at a character's start; kToTheEnd when there is none in the block there.
off_t CardStartNear(int fd, off_t near, const VcardForm& form) {
  const auto window = std::make_unique_for_overwrite<char[]>(kBlock);
  std::size_t got = 0;
  try {
    got = ReadSomeAt(fd, window.get(), kBlock, near);
  } catch (const SystemError&) {
    return kToTheEnd;  // the part is read with the one before, whose read tells
  }
  if (got == 0) return kToTheEnd;
  const std::size_t found = CardStartIn(std::string_view(window.get(), got), form);
  return found == std::string_view::npos ? kToTheEnd : near + static_cast<off_t>(found);
}

// Where the parts of the bytes from `start` to `end` begin: `start`, then
// cards' starts about evenly apart.
std::vector<off_t> PartStarts(int fd, off_t start, off_t end, std::size_t parts, const VcardForm& form) {
  std::vector<off_t> starts{start};
  const auto unit = static_cast<off_t>(UnitSize(form));
  for (std::size_t i = 1; i < parts; ++i) {
    off_t near = start + (end - start) / static_cast<off_t>(parts) * static_cast<off_t>(i);
    near -= (near - start) % unit;
    const off_t found = CardStartNear(fd, near, form);
    if (found != kToTheEnd && found > starts.back()) starts.push_back(found);
  }
  return starts;
}

ContactReading ReadWhole(int fd, off_t start, int currentYear) {
  ContactReading whole = ReadingFromStart(currentYear);
  ReadRange(fd, start, kToTheEnd, whole, std::stop_token{});
  FinishContactReading(whole);
  return whole;
}

// One part, read on a thread of its own (the first here).
struct Part {
  ContactReading reading;
  bool endsBetweenCards = false;  // where the next part begins
  std::exception_ptr failure;
};

void ReadPart(int fd, off_t from, off_t to, Part& part, const std::stop_token& stop) {
  ReadRange(fd, from, to, part.reading, stop);
  if (to == kToTheEnd) {
    FinishContactReading(part.reading);
  } else {
    part.endsBetweenCards = EndsBetweenCards(part.reading);
  }
}

// Every part but the first read on a thread of its own, each from a card's
// start as if the file began there. Where a part does not end between cards
// at the next one's start, the whole file is read again from its start.
ContactReading ReadInParts(int fd, const std::vector<off_t>& starts, const VcardForm& form, int currentYear) {
  std::vector<Part> parts(starts.size());
  parts[0].reading = ReadingFromStart(currentYear);
  for (std::size_t i = 1; i < parts.size(); ++i) parts[i].reading = ReadingFromCardStart(form, currentYear);
  const auto endOf = [&starts](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : kToTheEnd; };
  // After the parts they fill: leaving here early, by a failure too, asks
  // each thread to stop after its block and waits for it first.
  std::vector<std::jthread> threads;
  threads.reserve(parts.size() - 1);
  try {
    for (std::size_t i = 1; i < parts.size(); ++i) {
      threads.emplace_back([&, i](const std::stop_token& stop) {
        try {
          ReadPart(fd, starts[i], endOf(i), parts[i], stop);
        } catch (...) {
          parts[i].failure = std::current_exception();
        }
      });
    }
  } catch (const std::system_error&) {
    threads.clear();
    return ReadWhole(fd, starts[0], currentYear);
  }
  ReadPart(fd, starts[0], endOf(0), parts[0], std::stop_token{});
  for (std::jthread& thread : threads) thread.join();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!parts[i].endsBetweenCards) return ReadWhole(fd, starts[0], currentYear);
  }
  for (const Part& part : parts) {
    if (part.failure) std::rethrow_exception(part.failure);
  }
  ContactReading whole = std::move(parts[0].reading);
  for (std::size_t i = 1; i < parts.size(); ++i) JoinLaterPart(whole, std::move(parts[i].reading));
  return whole;
}

}  // namespace

std::size_t PartsForThisMachine() {
  // The processors this process may run on, which taskset or a container may
  // hold to fewer than the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                             ? CPU_COUNT(&allowed)
                             : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(processors, 1)), 1, kMostParts);
}

ContactSource ContactsOfFile(int fd, int currentYear, std::int64_t partedFrom, std::size_t parts) {
  const struct stat status = StatusOf(fd);
  const off_t start = S_ISREG(status.st_mode) ? static_cast<off_t>(PositionOf(fd)) : kToTheEnd;
  if (start == kToTheEnd) {
    // A pipe or a terminal: read in turn, as it comes.
    ContactReading reading = ReadingFromStart(currentYear);
    ReadBlocksInTurn(fd, kBlock, [&reading](std::string_view bytes) { FeedContactBytes(reading, bytes); });
    FinishContactReading(reading);
    return std::move(reading.source);
  }
  const off_t size = status.st_size - start;
  if (size < partedFrom) return ReadWhole(fd, start, currentYear).source;
  const VcardForm form = FormAt(fd, start);
  const std::vector<off_t> starts =
      PartStarts(fd, start, status.st_size, std::min(parts, PartsOfSize(size, partedFrom)), form);
  ContactReading read =
      starts.size() == 1 ? ReadWhole(fd, start, currentYear) : ReadInParts(fd, starts, form, currentYear);
  return std::move(read.source);
}

}  // namespace tagesblick
