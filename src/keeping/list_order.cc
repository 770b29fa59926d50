#include "keeping/list_order.h"

#include <algorithm>

#include "entries/line_scan.h"
#include "keeping/list_pieces.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// Cuts a copy of `bytes`; the copy is let go before the caller builds the
// new list.
ListPieces PiecesOf(std::string_view bytes) {
  ListFile file = ListFileFromBytes(std::string(bytes));
  ListPieces pieces = CutList(file);
  CloseListFile(file);
  return pieces;
}

// Builds the new list from pieces; records where each piece begins when the
// list must be read back.
struct ListBuilder {
  std::string bytes;
  bool recordStarts = false;
  std::vector<std::size_t> starts;

  void Put(std::string_view piece, bool begins) {
    if (recordStarts && begins) starts.push_back(bytes.size());
    bytes.append(piece);
  }
};

struct NewLine {
  OrderKey key = 0;
  const std::string* bytes = nullptr;
};

// Whether the list stays regular (ListPieces::regular) with this new line.
bool RegularNewLine(std::string_view bytes) {
  return FirstLineRuleByte(bytes) == bytes.size() && !bytes.starts_with(kByteOrderMark);
}

NewLine NewLineOf(const std::string& bytes) {
  ListFile file = ListFileFromBytes(bytes);
  ListLine line;
  LineOrder order;
  if (ReadListLine(file, line)) order = LineOrderOf(line);
  // A line without a day of its own goes in front of the end mark.
  const OrderKey key = order.dated ? order.key : kLastDayKey;
  return {key, &bytes};
}

// An import's new lines come in the list's order, but their bytes were made
// in the order of its file: the bytes of a line a few ahead are asked for
// while this one is read, so that the walk does not wait on each.
constexpr std::size_t kAskedAhead = 8;

void AskFor(const std::string& line) { __builtin_prefetch(line.data()); }

// The list with `news` (sorted by key) put in their places.
std::string MergedWith(std::string_view bytes, const ListPieces& pieces, const std::vector<NewLine>& news,
                       bool regular) {
  const LineEnds lineEnds = pieces.lineEnds == LineEnds::kUndecided ? LineEnds::kUnix : pieces.lineEnds;
  const std::string_view lineEnd = LineEndOf(lineEnds);
  ListBuilder result;
  result.recordStarts = !regular;
  std::size_t newBytes = 0;
  for (const NewLine& line : news) newBytes += line.bytes->size() + lineEnd.size();
  result.bytes.reserve(bytes.size() + newBytes + lineEnd.size());
  result.Put(bytes.substr(0, pieces.headEnd), false);
  bool lastEnded = pieces.Groups() > 0 || pieces.lastLineEnded || pieces.headEnd == 0;
  auto next = news.begin();
  const auto putNewLine = [&] {
    if (!lastEnded) {
      GiveLastLineAnEnd(pieces);
      result.Put(lineEnd, false);
    }
    if (static_cast<std::size_t>(news.end() - next) > kAskedAhead) AskFor(*(next + kAskedAhead)->bytes);
    result.Put(*next->bytes, true);
    result.Put(lineEnd, false);
    lastEnded = true;
    ++next;
  };
  // Each new line goes in front of the first group, from the top, that the
  // listing shows later: after every line of its day, and shown even where
  // the list is out of order above it.
  for (std::size_t group = 0; group < pieces.Groups(); ++group) {
    while (next != news.end() && next->key < pieces.keys[group]) putNewLine();
    result.Put(bytes.substr(pieces.starts[group], pieces.starts[group + 1] - pieces.starts[group]), true);
    lastEnded = group + 1 < pieces.Groups() || pieces.lastLineEnded;
  }
  while (next != news.end()) putNewLine();
  result.Put(bytes.substr(pieces.TailStart()), false);
  if (!regular) {
    CheckLinesKept(result.bytes, result.starts, result.bytes.size() - (pieces.size - pieces.TailStart()),
                   pieces.lines + news.size(), lineEnds);
  }
  return std::move(result.bytes);
}

void SortByKey(std::vector<NewLine>& news) {
  // An import gives its lines in order already; a sort would also hold a
  // buffer of half their number.
  const auto byKey = [](const NewLine& a, const NewLine& b) { return a.key < b.key; };
  if (std::is_sorted(news.begin(), news.end(), byKey)) return;
  std::stable_sort(news.begin(), news.end(), byKey);
}

}  // namespace

SortedList SortList(std::string_view bytes) {
  const ListPieces pieces = PiecesOf(bytes);
  const std::vector<std::uint32_t> order = ShownOrder(pieces);
  SortedList sorted;
  sorted.lines = pieces.lines;
  if (InFileOrder(order)) return sorted;
  sorted.changed = true;
  sorted.movedLines = MovedLines(pieces, order);
  ListBuilder result;
  result.bytes.reserve(bytes.size() + LineEndOf(pieces.lineEnds).size());
  result.recordStarts = !pieces.regular;
  PutInOrder(bytes, pieces, order, [&result](std::string_view piece, bool begins) { result.Put(piece, begins); });
  if (!pieces.regular) {
    CheckLinesKept(result.bytes, result.starts, result.bytes.size() - (pieces.size - pieces.TailStart()), pieces.lines,
                   pieces.lineEnds);
  }
  sorted.bytes = std::move(result.bytes);
  return sorted;
}

std::string SortedListBytes(std::string_view bytes) {
  SortedList sorted = SortList(bytes);
  return sorted.changed ? std::move(sorted.bytes) : std::string(bytes);
}

std::string MergedListBytes(std::string_view bytes, const std::vector<std::string>& newLines) {
  if (newLines.empty()) return std::string(bytes);
  const ListPieces pieces = PiecesOf(bytes);
  bool regular = pieces.regular;
  std::vector<NewLine> news;
  news.reserve(newLines.size());
  for (const std::string& line : newLines) {
    news.push_back(NewLineOf(line));
    regular = regular && RegularNewLine(line);
  }
  SortByKey(news);
  return MergedWith(bytes, pieces, news, regular);
}

std::string MergedListBytes(std::string_view bytes, const std::vector<std::string>& newLines,
                            const std::vector<MonthAndDay>& dates) {
  if (newLines.empty()) return std::string(bytes);
  std::vector<NewLine> news;
  news.reserve(newLines.size());
  bool regular = true;
  for (std::size_t i = 0; i < newLines.size(); ++i) {
    const LineOrder order = OrderOfDate(dates.at(i).month, dates.at(i).dayOfMonth);
    // A date that falls on no day has no key of its own: the lines are read.
    if (!order.dated) return MergedListBytes(bytes, newLines);
    if (i + kAskedAhead < newLines.size()) AskFor(newLines[i + kAskedAhead]);
    news.push_back(NewLine{order.key, &newLines[i]});
    regular = regular && RegularNewLine(newLines[i]);
  }
  const ListPieces pieces = PiecesOf(bytes);
  SortByKey(news);
  return MergedWith(bytes, pieces, news, regular && pieces.regular);
}

}  // namespace tagesblick
