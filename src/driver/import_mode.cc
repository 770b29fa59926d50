#include "driver/import_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "contacts/contact_file.h"
#include "contacts/contact_import.h"
#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "keeping/list_order.h"
#include "keeping/list_pieces.h"
#include "keeping/list_rewrite.h"
#include "system/block_reading.h"
#include "system/descriptor.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "text/failure.h"
#include "text/number_text.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

void Say(const std::string& text) { WriteAllOrError(STDERR_FILENO, text); }

// A vCard file that holds no card, or is the list itself, ends the run
// before the list is touched.
struct SourceError {
  std::string path;  // as the summary names the file
  std::string why;   // German, UTF-8
};

// The list's own file, where it exists, which no vCard file may be.
struct ListIdentity {
  bool exists = false;
  struct stat status {};
};

// A refused read of a vCard file or of the list on standard input, named
// for its message; the file is named as the user gave it.
template <typename Reading>
void ReadNamed(const std::string& name, Reading reading) {
  try {
    reading();
  } catch (SystemError& failure) {
    if (failure.path.empty()) failure.path = name;
    throw;
  }
}

Descriptor OpenSource(const std::string& path, const ListIdentity& list) {
  Descriptor file = OpenFileForReading(path);
  // Its list lines would go into the vCard file itself.
  const struct stat status = StatusOf(file.Get(), path);
  if (list.exists && status.st_dev == list.status.st_dev && status.st_ino == list.status.st_ino) {
    throw SourceError{path, "ist die Liste selbst, in die die Eintr\u00e4ge kommen sollen"};
  }
  return file;
}

ContactSource ReadSource(const std::string& path, const ListIdentity& list, int currentYear) {
  const std::string name = InputName(path);
  ContactSource source;
  ReadNamed(name, [&] {
    if (path == kStandardInputPath) {
      source = ContactsOfFile(STDIN_FILENO, currentYear);
    } else {
      const Descriptor file = OpenSource(path, list);
      source = ContactsOfFile(file.Get(), currentYear);
    }
  });
  source.name = name;
  if (source.contacts == 0) throw SourceError{name, "keine Zeile BEGIN:VCARD"};
  // The entries are held while the list is made: without the room they grew into.
  source.entries.shrink_to_fit();
  return source;
}

// "tagesblick: geb.kal: nicht geschrieben (kein Platz mehr auf dem Gerät);
// die Liste bleibt, wie sie war"
std::string FailureText(const std::string& name, const Failure& failure) {
  if (failure.place == FailurePlace::kListChangedMeanwhile) {
    return KeeperFailureLine(name, failure, "die Liste bleibt, wie das andere Programm sie hinterlie\u00df") + "\n";
  }
  if (failure.place == FailurePlace::kNewListUnsure) {
    return KeeperFailureLine(name, failure,
                             "die neue Liste steht schon an ihrem Platz, die alte Fassung liegt in " + name + ".bak") +
           "\n";
  }
  return KeeperFailureLine(name, failure, "die Liste bleibt, wie sie war") + "\n";
}

bool AnyNotHeld(const ImportPlan& plan) {
  return std::any_of(plan.outcomes.begin(), plan.outcomes.end(),
                     [](const SourceOutcome& outcome) { return outcome.notHeld.count > 0; });
}

// "geb.kal mischt Codepage 437 (3 Zeilen) und UTF-8 (1 Zeile); die neuen
// Einträge stehen in Codepage 437"
std::string MixedListText(const ImportPlan& plan, const std::string& listName) {
  const EncodingJudgement& judged = plan.listEncoding;
  const std::string utf8 = "UTF-8 (" + Counted(judged.utf8Lines, "Zeile", "Zeilen") + ")";
  const std::string cp437 = "Codepage 437 (" + Counted(judged.otherLines, "Zeile", "Zeilen") + ")";
  const bool inUtf8 = plan.encoding == ListEncoding::kUtf8;
  return listName + " mischt " + (inUtf8 ? utf8 + " und " + cp437 : cp437 + " und " + utf8) +
         "; die neuen Eintr\u00e4ge stehen in " + (inUtf8 ? "UTF-8" : "Codepage 437") + "\n";
}

// The listing shows code page 437 or UTF-8, so a Windows-1252 list takes no
// new lines: they would be neither its encoding nor the one it is shown in.
std::string WindowsListText(const std::string& listName, bool isFile) {
  std::string text = "tagesblick: " + listName +
                     " ist wohl in Windows-1252 geschrieben, das die Anzeige nicht richtig zeigt; nichts "
                     "\u00fcbernommen, die Liste bleibt, wie sie war. In UTF-8 umwandeln mit iconv -f cp1252 -t utf-8";
  if (isFile) text += " " + listName + " > " + listName + ".utf8 && mv " + listName + ".utf8 " + listName;
  return text + "\n";
}

bool RefusesList(const ImportPlan& plan) { return plan.listEncoding.Verdict() == EncodingVerdict::kWindows1252; }

void SaySummaries(const std::vector<ContactSource>& sources, const ImportPlan& plan, const std::string& listName) {
  for (std::size_t i = 0; i < sources.size(); ++i) Say(ImportSummary(sources[i], plan.outcomes[i]));
  const bool mixed = plan.listEncoding.Verdict() == EncodingVerdict::kMixed;
  if (mixed && (!plan.newLines.empty() || AnyNotHeld(plan))) Say(MixedListText(plan, listName));
  if (!mixed && AnyNotHeld(plan)) {
    Say(listName + " ist in Codepage 437 geschrieben; in UTF-8 umgeschrieben nimmt die Liste jeden Namen auf: " +
        "iconv -f cp437 -t utf-8 " + listName + " > " + listName + ".utf8 && mv " + listName + ".utf8 " + listName +
        "\n");
  }
}

std::string EntriesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " Eintrag" : " Eintr\u00e4ge");
}

// The merge is told the place of each new line: its date is known.
std::string MergedList(std::string_view list, const ImportPlan& plan) {
  std::vector<OrderKey> keys;
  keys.reserve(plan.newLineDates.size());
  for (const NewLineDate& date : plan.newLineDates) {
    const LineOrder order = OrderOfDate(date.month, date.day);
    if (!order.dated) return MergedListBytes(list, plan.newLines);
    keys.push_back(order.key);
  }
  return MergedListBytes(list, plan.newLines, keys);
}

// --datei -: the list comes from standard input and the merged list goes to
// standard output, whether or not anything was added; no file is written.
int MergeStandardStreams(std::vector<ContactSource>& sources) {
  std::string list;
  ReadNamed(std::string(kStandardInputName), [&list] {
    ReadBlocksInTurn(STDIN_FILENO, kReadBlock, [&list](std::string_view bytes) { list.append(bytes); });
  });
  const ImportPlan plan = PlanImport(list, sources);
  // The summaries need no entry: their memory goes before the merge's.
  for (ContactSource& source : sources) std::vector<ContactEntry>().swap(source.entries);
  const std::string merged = plan.newLines.empty() ? list : MergedList(list, plan);
  // A refused list still goes through unchanged, so that no pipe empties it.
  if (RefusesList(plan)) {
    Say(WindowsListText(std::string(kStandardInputName), false));
  } else {
    SaySummaries(sources, plan, std::string(kStandardInputName));
  }
  try {
    WriteAll(STDOUT_FILENO, merged);
  } catch (const SystemError& failure) {
    Say(KeeperFailureLine(failure) + "\n");
    return kExitFailure;
  }
  return RefusesList(plan) ? kExitFailure : kExitSuccess;
}

int MergeIntoFile(const std::vector<ContactSource>& sources, const std::string& path) {
  ImportPlan plan;
  const auto change = [&sources, &plan](std::string_view oldBytes) -> std::optional<std::string> {
    plan = PlanImport(oldBytes, sources);
    if (plan.newLines.empty()) return std::nullopt;
    return MergedList(oldBytes, plan);
  };
  const ListRewrite rewrite = RewriteListFile(path, change, RewriteOptions{.createIfMissing = true});
  if (RefusesList(plan)) {
    Say(WindowsListText(path, true));
    return kExitFailure;
  }
  SaySummaries(sources, plan, path);
  if (rewrite.created) {
    Say("Neue Liste " + path + " angelegt (" + EntriesText(plan.newLines.size()) + ")\n");
  } else if (!rewrite.written) {
    Say(path + ": nichts Neues, die Liste bleibt unver\u00e4ndert\n");
  } else {
    Say(path + ": " + EntriesText(plan.newLines.size()) + " eingef\u00fcgt" +
        (rewrite.backupPath.empty() ? "" : "; die alte Fassung liegt in " + rewrite.backupPath) +
        SplitLinkText(rewrite) + "\n");
  }
  return kExitSuccess;
}

}  // namespace

int RunImportMode(const Invocation& invocation, const std::string& listFilePath, int currentYear) {
  const bool toStandardOutput = listFilePath == kStandardInputPath;
  const std::string listPath = InputName(listFilePath);
  // Past a file size limit a write then fails with EFBIG, which is reported,
  // instead of ending the program midway.
  signal(SIGXFSZ, SIG_IGN);
  ListIdentity list;
  list.exists = !toStandardOutput && PathStatus(listFilePath, list.status);
  try {
    std::vector<ContactSource> sources;
    for (const std::string& path : invocation.vcardPaths) sources.push_back(ReadSource(path, list, currentYear));
    return toStandardOutput ? MergeStandardStreams(sources) : MergeIntoFile(sources, listPath);
  } catch (const SourceError& error) {
    Say(KeeperLine(error.path, "nicht \u00fcbernommen", error.why, "die Liste bleibt, wie sie war") + "\n");
  } catch (const SystemError& failure) {
    Say(KeeperFailureLine(failure, "die Liste bleibt, wie sie war") + "\n");
  } catch (const Failure& failure) {
    Say(FailureText(listPath, failure));
  } catch (const std::bad_alloc&) {
    Say(FailureText(listPath, Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory, ENOMEM}));
  }
  return kExitFailure;
}

}  // namespace tagesblick
