#include "driver/sort_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <string_view>
#include <vector>

#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "entries/list_check.h"
#include "keeping/blocked_output.h"
#include "keeping/line_ends.h"
#include "keeping/list_order.h"
#include "keeping/list_pieces.h"
#include "keeping/list_rewrite.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "text/failure.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

bool RewritesList(FailurePlace place) {
  switch (place) {
    case FailurePlace::kLockListForWrite:
    case FailurePlace::kReadListForWrite:
    case FailurePlace::kListNotAFile:
    case FailurePlace::kUntrustedListLink:
    case FailurePlace::kCreateListFolder:
    case FailurePlace::kWriteNewList:
    case FailurePlace::kSyncNewList:
    case FailurePlace::kKeepBackup:
    case FailurePlace::kReplaceList:
    case FailurePlace::kSyncListFolder:
    case FailurePlace::kMoveListLines: return true;
    default: return false;
  }
}

// "tagesblick: geb.kal: nicht geschrieben (kein Platz mehr auf dem Gerät);
// geb.kal ist unverändert"
std::string FailureText(const std::string& name, const Failure& failure) {
  std::string stays;
  if (failure.place == FailurePlace::kListChangedMeanwhile) {
    stays = name + " bleibt, wie das andere Programm die Liste hinterlie\u00df";
  } else if (failure.place == FailurePlace::kNewListUnsure) {
    stays = "die sortierte Liste steht schon an ihrem Platz, die alte Fassung liegt in " + name + ".bak";
  } else if (RewritesList(failure.place)) {
    stays = name + " ist unver\u00e4ndert";
  }
  if (failure.place == FailurePlace::kListNotAFile) {
    stays += "; einen Datenstrom sortiert tagesblick --sortieren --datei - < " + name;
  }
  return KeeperFailureLine(name, failure, stays) + "\n";
}

std::string LinesText(std::size_t lines) { return std::to_string(lines) + (lines == 1 ? " Zeile" : " Zeilen"); }

std::string ReadStream(int fd) {
  const struct stat status = StatusOf(fd);
  return ReadToEnd(fd, S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : kOutputBlock);
}

// A list with its line ends mended, cut and put in order, ready to be
// written piece by piece.
struct SortPlan {
  std::string bytes;
  std::size_t mendedLineEnds = 0;
  LineEnds lineEnds = LineEnds::kUndecided;
  ListPieces pieces;
  std::vector<std::uint32_t> order;
  std::string checked;  // the sorted bytes of a list with odd line ends, read back already

  bool InOrder() const { return InFileOrder(order); }

  // Whether the list is written: a list in order with one kind of line end
  // stays as it is.
  bool Changes() const { return mendedLineEnds > 0 || !InOrder(); }

  template <typename Put>
  void PutSorted(Put&& put) const {
    if (InOrder()) return put(std::string_view(bytes));
    if (!pieces.regular) return put(std::string_view(checked));
    PutInOrder(bytes, pieces, order, [&put](std::string_view piece, bool) { put(piece); });
  }

  // "geb.kal: 2 Zeilenenden zu CR LF berichtigt, 1 von 5 Zeilen umgestellt",
  // the lines counted as an editor counts them.
  std::string Summary(const std::string& name) const {
    const std::size_t lines = EditorLineCount(bytes);
    std::string summary = name + ": ";
    if (mendedLineEnds > 0) {
      summary += std::to_string(mendedLineEnds) + (mendedLineEnds == 1 ? " Zeilenende" : " Zeilenenden") + " zu " +
                 (lineEnds == LineEnds::kDos ? "CR LF" : "LF") + " berichtigt, ";
    }
    if (!InOrder())
      return summary + std::to_string(MovedLines(pieces, order)) + " von " + LinesText(lines) + " umgestellt";
    if (lines == 0) return summary + "keine Zeile";
    if (lines == 1) return summary + "die 1 Zeile steht schon in der Reihenfolge der Anzeige";
    return summary + "alle " + LinesText(lines) + " stehen schon in der Reihenfolge der Anzeige";
  }
};

SortPlan PlanOf(std::string bytes) {
  MendedLineEnds mended = MendLineEnds(std::move(bytes));
  ListFile file = ListFileFromBytes(std::move(mended.bytes));
  SortPlan plan;
  plan.mendedLineEnds = mended.mended;
  plan.lineEnds = mended.lineEnds;
  plan.pieces = CutList(file);
  plan.bytes = std::move(file.buffer);
  plan.order = ShownOrder(plan.pieces);
  // Odd line ends: the sorted list is read back before it is given out.
  if (!plan.InOrder() && !plan.pieces.regular) plan.checked = SortList(plan.bytes).bytes;
  return plan;
}

// "--datei -": the list comes whole from standard input and goes, sorted,
// to standard output, even when it was in order.
std::string SortStreams(int inputFd, int outputFd) {
  const SortPlan plan = PlanOf(ReadStream(inputFd));
  BlockedOutput out(outputFd);
  plan.PutSorted([&out](std::string_view piece) { out.Put(piece); });
  out.Flush();
  return plan.Summary(std::string(kStandardInputName));
}

std::string SortFile(const std::string& path, std::chrono::milliseconds lockWait) {
  SortPlan plan;
  const ListRewrite rewrite = RewriteListFileInPieces(
      path,
      [&plan](std::string oldBytes) {
        plan = PlanOf(std::move(oldBytes));
        return plan.Changes();
      },
      [&plan](const std::function<void(std::string_view)>& put) { plan.PutSorted(put); },
      RewriteOptions{.createIfMissing = false, .lockWait = lockWait});
  if (!rewrite.written) return plan.Summary(path) + "; nichts geschrieben";
  return plan.Summary(path) + "; die alte Fassung liegt in " + rewrite.backupPath + SplitLinkText(rewrite);
}

}  // namespace

SortRun RunSort(const std::string& path, int inputFd, int outputFd, std::chrono::milliseconds lockWait) {
  const bool streams = path == kStandardInputPath;
  const std::string name = InputName(path);
  try {
    return {kExitSuccess, (streams ? SortStreams(inputFd, outputFd) : SortFile(path, lockWait)) + "\n"};
  } catch (const Failure& failure) {
    return {kExitFailure, FailureText(name, failure)};
  } catch (const SystemError& failure) {
    // Only the streams of "-" are read and written here.
    return {kExitFailure, KeeperFailureLine(failure) + "\n"};
  } catch (const std::bad_alloc&) {
    return {kExitFailure,
            FailureText(name, Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory, ENOMEM})};
  }
}

int RunSortCommand(const std::string& path) {
  // Past a file size limit a write then fails with EFBIG, which is reported,
  // instead of ending the program midway.
  signal(SIGXFSZ, SIG_IGN);
  const SortRun run = RunSort(path, STDIN_FILENO, STDOUT_FILENO, kWriterLockWait);
  WriteAllOrError(STDERR_FILENO, run.message);
  return run.exitStatus;
}

}  // namespace tagesblick
