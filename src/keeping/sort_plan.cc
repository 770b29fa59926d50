/*
 * Sorts a list for files and streams through the same steps: mend the line ends, cut, order, then
 * write piece by piece. SortPlanOf does the work on the bytes it takes over; the plan it returns
 * then tells whether anything changes, hands out the sorted bytes and feeds the summary. The file
 * path writes only when the plan changes something, while the stream path writes in either case.
 */
#include "keeping/sort_plan.h"

#include <sys/stat.h>

#include <functional>
#include <utility>

#include "entries/list_check.h"
#include "keeping/blocked_output.h"
#include "keeping/line_ends.h"
#include "keeping/list_order.h"
#include "keeping/list_rewrite.h"
#include "system/open_file.h"
#include "system/read_write.h"

namespace tagesblick {
namespace {

std::string LinesText(std::size_t lines) { return std::to_string(lines) + (lines == 1 ? " Zeile" : " Zeilen"); }

std::string ReadStream(int fd) {
  const struct stat status = StatusOf(fd);
  // A pipe or terminal has no file size to offer, so the hint for it is one block.
  return ReadToEnd(fd, S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : kOutputBlock);
}

}  // namespace

bool SortPlan::InOrder() const { return InFileOrder(order); }

bool SortPlan::Changes() const { return mendedLineEnds > 0 || !InOrder(); }

SortPlan SortPlanOf(std::string bytes) {
  MendedLineEnds mended = MendLineEnds(std::move(bytes));
  ListFile file = ListFileFromBytes(std::move(mended.bytes));
  SortPlan plan;
  plan.mendedLineEnds = mended.mended;
  plan.lineEnds = mended.lineEnds;
  plan.pieces = CutList(file);
  // Moved out only after CutList has read the file; `file` no longer holds the list from here on.
  plan.bytes = std::move(file.buffer);
  // Must be set before InOrder() is asked below, since that looks at nothing else.
  plan.order = ShownOrder(plan.pieces);
  // Odd line ends: the sorted list is read back before it is given out.
  if (!plan.InOrder() && !plan.pieces.regular) plan.checked = SortList(plan.bytes).bytes;
  return plan;
}

std::string SortSummary(const SortPlan& plan, const std::string& name) {
  const std::size_t lines = EditorLineCount(plan.bytes);
  std::string summary = name + ": ";
  // Mending and order are told apart: one mended end in a sorted list of 5 gives "1 Zeilenende zu
  // LF berichtigt, alle 5 Zeilen stehen schon in der Reihenfolge der Anzeige".
  if (plan.mendedLineEnds > 0) {
    summary += std::to_string(plan.mendedLineEnds) + (plan.mendedLineEnds == 1 ? " Zeilenende" : " Zeilenenden") +
               " zu " + (plan.lineEnds == LineEnds::kDos ? "CR LF" : "LF") + " berichtigt, ";
  }
  if (!plan.InOrder())
    return summary + std::to_string(MovedLines(plan.pieces, plan.order)) + " von " + LinesText(lines) + " umgestellt";
  if (lines == 0) return summary + "keine Zeile";
  if (lines == 1) return summary + "die 1 Zeile steht schon in der Reihenfolge der Anzeige";
  return summary + "alle " + LinesText(lines) + " stehen schon in der Reihenfolge der Anzeige";
}

std::string SortListFile(const std::string& path, std::chrono::milliseconds lockWait) {
  SortPlan plan;
  const ListRewrite rewrite = RewriteListFileInPieces(
      path,
      [&plan](std::string oldBytes) {
        // This may run more than once; assigning a whole new plan keeps PutSorted and the summary
        // on the bytes read last.
        plan = SortPlanOf(std::move(oldBytes));
        return plan.Changes();
      },
      [&plan](const std::function<void(std::string_view)>& put) { plan.PutSorted(put); },
      RewriteOptions{.createIfMissing = false, .lockWait = lockWait});
  if (!rewrite.written) return SortSummary(plan, path) + "; nichts geschrieben";
  return SortSummary(plan, path) + "; die alte Fassung liegt in " + rewrite.backupPath + SplitLinkText(rewrite);
}

std::string SortListStream(int inputFd, int outputFd, const std::string& name) {
  const SortPlan plan = SortPlanOf(ReadStream(inputFd));
  BlockedOutput out(outputFd);
  plan.PutSorted([&out](std::string_view piece) { out.Put(piece); });
  // Comes before the summary, so that a write refused here throws and no summary is returned.
  out.Flush();
  return SortSummary(plan, name);
}

}  // namespace tagesblick
