#include "keeping/list_pieces.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "calendar/day_of_year.h"
#include "entries/date_fields.h"
#include "entries/line_scan.h"
#include "text/failure.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// Whether the line at `span` keeps its reading wherever it stands; see
// ListPieces::regular.
bool RegularLine(std::string_view bytes, const LineSpan& span, LineEnds lineEnds) {
  std::string_view line = bytes.substr(span.begin, span.end - span.begin);
  if (line.starts_with(kByteOrderMark)) return false;
  if (span.hasLineEnd) {
    const std::string_view lineEnd = LineEndOf(lineEnds);
    if (!line.ends_with(lineEnd)) return false;
    line.remove_suffix(lineEnd.size());
  }
  return FirstLineRuleByte(line) == line.size();
}

// A line that holds no entry and no note: nothing but blanks and tabs
// before its line end.
bool EmptyLine(std::string_view bytes, const LineSpan& span) {
  const std::string_view line = bytes.substr(span.begin, span.end - span.begin);
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::uint32_t Offset(std::size_t offset) {
  if (offset > std::numeric_limits<std::uint32_t>::max()) {
    throw Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory};
  }
  return static_cast<std::uint32_t>(offset);
}

}  // namespace

LineOrder OrderOfDate(int month, int day) {
  Int16 common = 0;
  Int16 leap = 0;
  try {
    common = DayOfYear(kCommonYear, static_cast<Int16>(month), static_cast<Int16>(day));
    leap = DayOfYear(kLeapYear, static_cast<Int16>(month), static_cast<Int16>(day));
  } catch (const Failure&) {
    return {};
  }
  if (common > YearLength(kCommonYear) && leap > YearLength(kLeapYear)) return {true, kBeyondYearKey};
  const int step = leap - common;  // 1 from March on
  if ((common < 1 && leap < 1) || common < 0 || step < 0 || step >= kDaySteps) return {};
  return {true, static_cast<OrderKey>(kDaySteps * common + step)};
}

LineOrder LineOrderOf(const ListLine& line) {
  if (IsUndated(line)) return {};
  const std::optional<DateFields> fields = TryReadDateFields(line);
  // Where the date does not read, the listing ends with a failure report
  // there, wherever the line stands; it moves with the line above.
  if (!fields) return {};
  return OrderOfDate(fields->month, fields->day);
}

std::string_view LineEndOf(LineEnds lineEnds) { return lineEnds == LineEnds::kDos ? "\r\n" : "\n"; }

ListPieces CutList(ListFile& file) {
  const std::string_view bytes(file.buffer.data(), file.filled);
  ListPieces pieces;
  pieces.size = bytes.size();
  Offset(bytes.size());
  ListLine line;
  LineSpan span;
  // The empty lines since the last line that is not one, after a dated line.
  std::optional<std::pair<std::size_t, std::size_t>> emptyRun;  // its start and first line
  while (ReadListLineWithSpan(file, line, span)) {
    ++pieces.lines;
    if (const LineOrder order = LineOrderOf(line); order.dated) {
      if (pieces.starts.empty()) pieces.headEnd = span.begin;
      pieces.starts.push_back(static_cast<std::uint32_t>(span.begin));
      pieces.keys.push_back(order.key);
      pieces.firstLines.push_back(static_cast<std::uint32_t>(pieces.lines));
    }
    if (!EmptyLine(bytes, span)) {
      emptyRun.reset();
    } else if (!emptyRun && !pieces.starts.empty()) {
      emptyRun.emplace(span.begin, pieces.lines);
    }
    if (pieces.regular && !RegularLine(bytes, span, file.lineEnds)) pieces.regular = false;
    pieces.lastLineEnded = span.hasLineEnd;
    pieces.lastLineTakesLineEnd =
        span.hasLineEnd || file.lineEnds == LineEnds::kDos || span.end == span.begin || bytes[span.end - 1] != '\r';
  }
  if (emptyRun) {
    pieces.starts.push_back(static_cast<std::uint32_t>(emptyRun->first));
    pieces.keys.push_back(kTrailingEmptyKey);
    pieces.firstLines.push_back(static_cast<std::uint32_t>(emptyRun->second));
  }
  if (pieces.starts.empty()) pieces.headEnd = span.begin;
  pieces.starts.push_back(static_cast<std::uint32_t>(span.begin));
  pieces.firstLines.push_back(static_cast<std::uint32_t>(pieces.lines + 1));
  pieces.lineEnds = file.lineEnds;
  return pieces;
}

std::vector<std::uint32_t> ShownOrder(const ListPieces& pieces) {
  // A counting sort: the keys are few, and it is stable by its making.
  std::array<std::uint32_t, kOrderKeys + 1> places{};
  for (const OrderKey key : pieces.keys) ++places[key + 1];
  for (std::size_t key = 1; key <= kOrderKeys; ++key) places[key] += places[key - 1];
  std::vector<std::uint32_t> order(pieces.Groups());
  for (std::uint32_t group = 0; group < pieces.Groups(); ++group) order[places[pieces.keys[group]]++] = group;
  return order;
}

bool InFileOrder(const std::vector<std::uint32_t>& order) {
  for (std::uint32_t at = 0; at < order.size(); ++at) {
    if (order[at] != at) return false;
  }
  return true;
}

std::size_t MovedLines(const ListPieces& pieces, const std::vector<std::uint32_t>& order) {
  if (InFileOrder(order)) return 0;
  // The groups that stay are those of the longest run, in file order, with
  // keys that never fall, counted by their lines: best[k] is the most lines
  // of such a run that ends at a key of at most k, kept in a Fenwick tree.
  std::array<std::size_t, kOrderKeys + 1> best{};
  std::size_t kept = 0;
  for (std::size_t group = 0; group < pieces.Groups(); ++group) {
    std::size_t before = 0;
    for (std::size_t at = pieces.keys[group] + 1U; at > 0; at &= at - 1) before = std::max(before, best[at]);
    const std::size_t run = before + (pieces.firstLines[group + 1] - pieces.firstLines[group]);
    for (std::size_t at = pieces.keys[group] + 1U; at <= kOrderKeys; at += at & (~at + 1)) {
      best[at] = std::max(best[at], run);
    }
    kept = std::max(kept, run);
  }
  const std::size_t groupLines = pieces.firstLines.back() - pieces.firstLines.front();
  return groupLines - kept;
}

void GiveLastLineAnEnd(const ListPieces& pieces) {
  if (!pieces.lastLineTakesLineEnd) throw Failure{ErrorNumber::kIllegalFunctionCall, FailurePlace::kMoveListLines};
}

void CheckLinesKept(std::string result, const std::vector<std::size_t>& pieceStarts, std::size_t tailStart,
                    std::size_t lines, LineEnds lineEnds) {
  ListFile file = ListFileFromBytes(std::move(result));
  ListLine line;
  LineSpan span;
  std::size_t next = 0;
  std::size_t read = 0;
  bool kept = true;
  while (kept && ReadListLineWithSpan(file, line, span)) {
    ++read;
    if (next < pieceStarts.size() && pieceStarts[next] < span.begin) kept = false;
    if (next < pieceStarts.size() && pieceStarts[next] == span.begin) ++next;
  }
  if (!kept || next != pieceStarts.size() || span.begin != tailStart || read != lines ||
      (lineEnds != LineEnds::kUndecided && file.lineEnds != lineEnds)) {
    throw Failure{ErrorNumber::kIllegalFunctionCall, FailurePlace::kMoveListLines};
  }
}

}  // namespace tagesblick
