// The list cut into the pieces that move together when it is put in the
// listing's order: the head above the first dated line, one group for each
// dated line with the lines that go with it, and what follows a byte 26.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entries/list_file.h"

namespace tagesblick {

// A group's place in the order: its day in a common year, and whether it
// falls a day later in a leap year, as kDaySteps * day + that step.
using OrderKey = std::uint16_t;
inline constexpr OrderKey kDaySteps = 2;
inline constexpr OrderKey kLastDayKey = kDaySteps * 366 + 1;
// Lines dated past the end of every year stay at the end in their order.
inline constexpr OrderKey kBeyondYearKey = kLastDayKey + 1;
// The empty lines at the end of the list stay behind them.
inline constexpr OrderKey kTrailingEmptyKey = kBeyondYearKey + 1;
inline constexpr std::size_t kOrderKeys = kTrailingEmptyKey + 1;

// What one line means for the order.
struct LineOrder {
  bool dated = false;  // false: it goes with the dated line above it
  OrderKey key = 0;
};

// A line is carried by the one above when it is undated (";"), when the
// number rules refuse its date fields, or when its date falls on no day of
// any year (an empty line, "00.01.", letters); the listing never shows it
// on a day of its own.
LineOrder LineOrderOf(const ListLine& line);

// The order of a dated line whose date fields read as this month and day;
// LineOrderOf gives it for every such line.
LineOrder OrderOfDate(int month, int day);

// The groups: each dated line with the lines below it up to the next one,
// except that the empty lines (nothing but blanks and tabs) at the end of
// the list, after the last dated line, are a group of their own.
struct ListPieces {
  std::size_t headEnd = 0;                // the head: bytes [0, headEnd), a byte order mark included
  std::vector<std::uint32_t> starts;      // group g is [starts[g], starts[g + 1]); the last start is the tail's
  std::vector<OrderKey> keys;             // of each group
  std::vector<std::uint32_t> firstLines;  // line number of each group's dated line, then lines + 1
  std::size_t lines = 0;
  std::size_t size = 0;  // of the whole list, the tail included
  LineEnds lineEnds = LineEnds::kUndecided;
  bool lastLineEnded = true;  // the last line before the tail has a line end
  // A last line of a Unix list that ends in a CR would lose it from its text
  // with an LF after it: it cannot take a line end.
  bool lastLineTakesLineEnd = true;
  // Every line ends in its file's regular line end (CR LF or LF) and holds no
  // other CR, LF, NUL or byte 26, and none begins with a byte order mark:
  // lines of such a list read the same in any order. Any other list is read
  // back after a change, to be sure.
  bool regular = true;

  std::size_t Groups() const { return keys.size(); }
  std::size_t TailStart() const { return starts.empty() ? headEnd : starts.back(); }
};

// Cuts a list held whole (ListFileFromBytes) with the listing's reader.
// Throws error 14 for a list of 4 GiB or more.
ListPieces CutList(ListFile& file);

// The line end that a moved last line, or a new line, gets.
std::string_view LineEndOf(LineEnds lineEnds);

// The groups in the listing's order: by key, stably.
std::vector<std::uint32_t> ShownOrder(const ListPieces& pieces);

// Whether `order` leaves every group in its place.
bool InFileOrder(const std::vector<std::uint32_t>& order);

// The lines of the groups that `order` moves: all lines but those of the
// longest run of groups that keep their order among themselves.
std::size_t MovedLines(const ListPieces& pieces, const std::vector<std::uint32_t>& order);

// Throws error 5 when the last line cannot take a line end.
void GiveLastLineAnEnd(const ListPieces& pieces);

// Hands `put` the pieces of the list in `order` as put(bytes, begins): the
// head, the groups (the last line of the list given a line end when a group
// follows it), and the tail; `begins` is true for the groups, which are the
// pieces that may move. Nothing is copied.
template <typename Put>
void PutInOrder(std::string_view bytes, const ListPieces& pieces, const std::vector<std::uint32_t>& order, Put&& put) {
  if (pieces.headEnd > 0) put(bytes.substr(0, pieces.headEnd), false);
  const std::size_t last = pieces.Groups() - 1;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::uint32_t group = order[at];
    put(bytes.substr(pieces.starts[group], pieces.starts[group + 1] - pieces.starts[group]), true);
    if (group == last && !pieces.lastLineEnded && at + 1 < order.size()) {
      GiveLastLineAnEnd(pieces);
      put(LineEndOf(pieces.lineEnds), false);
    }
  }
  if (pieces.TailStart() < bytes.size()) put(bytes.substr(pieces.TailStart()), false);
}

// Reads `result` back and checks that each of `pieceStarts` (ascending: the
// offsets in `result` where a moved piece begins) begins a line, that the
// lines end at `tailStart`, that there are `lines` of them, and that their
// line ends are of the kind `lineEnds` (kUndecided: any). Then every line
// reads as it did before the move. Throws error 5 when not.
void CheckLinesKept(std::string result, const std::vector<std::size_t>& pieceStarts, std::size_t tailStart,
                    std::size_t lines, LineEnds lineEnds);

}  // namespace tagesblick
