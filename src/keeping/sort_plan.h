// --sortieren's work on the list: its line ends made one kind, the list cut
// and put in the listing's order, then written back through the safe
// rewrite, or from one stream to another; and the summary of what it did.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entries/list_file.h"
#include "keeping/list_pieces.h"

namespace tagesblick {

// A list with its line ends mended, cut and put in order, ready to be
// written piece by piece.
struct SortPlan {
  std::string bytes;
  std::size_t mendedLineEnds = 0;
  LineEnds lineEnds = LineEnds::kUndecided;
  ListPieces pieces;
  std::vector<std::uint32_t> order;
  std::string checked;  // the sorted bytes of a list with odd line ends, read back already

  bool InOrder() const;

  // Whether the list is written: a list in order with one kind of line end
  // stays as it is.
  bool Changes() const;

  // Hands `put` the sorted list, piece by piece.
  template <typename Put>
  void PutSorted(Put&& put) const {
    if (InOrder()) return put(std::string_view(bytes));
    if (!pieces.regular) return put(std::string_view(checked));
    PutInOrder(bytes, pieces, order, [&put](std::string_view piece, bool) { put(piece); });
  }
};

// The plan for the list `bytes`. Throws Failure as the list reader does (a
// list of 4 GiB or more), and error 5 when odd line ends would not read
// back the same.
SortPlan SortPlanOf(std::string bytes);

// "geb.kal: 2 Zeilenenden zu CR LF berichtigt, 1 von 5 Zeilen umgestellt",
// the lines counted as an editor counts them; `name` is the list's.
std::string SortSummary(const SortPlan& plan, const std::string& name);

// Sorts the list at `path` in place, waiting up to `lockWait` for its
// lock; a list in order with one kind of line end is not written. Returns
// the summary, which names the backup; throws Failure with the list left
// as it was (unless the failure's place says otherwise).
std::string SortListFile(const std::string& path, std::chrono::milliseconds lockWait);

// Reads the list whole from `inputFd` and writes it, sorted, to `outputFd`,
// even when it was in order; returns the summary naming the list `name`.
// Throws SystemError for a refused read or write.
std::string SortListStream(int inputFd, int outputFd, const std::string& name);

}  // namespace tagesblick
