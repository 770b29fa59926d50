#include "driver/import_mode.h"

#include <sys/stat.h>
#include <unistd.h>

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

void SaySummaries(const std::vector<ContactSource>& sources, const ImportPlan& plan, const std::string& listName) {
  for (std::size_t i = 0; i < sources.size(); ++i) Say(ImportSummary(sources[i], plan.outcomes[i]));
  const std::string notes = ListEncodingNotes(plan, listName);
  if (!notes.empty()) Say(notes);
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
  const std::string merged = plan.newLines.empty() ? list : MergedListBytes(list, plan.newLines, plan.newLineDates);
  // A refused list still goes through unchanged, so that no pipe empties it.
  if (RefusesList(plan)) {
    Say(WindowsListRefusal(std::string(kStandardInputName), false));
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
    return MergedListBytes(oldBytes, plan.newLines, plan.newLineDates);
  };
  const ListRewrite rewrite = RewriteListFile(path, change, RewriteOptions{.createIfMissing = true});
  if (RefusesList(plan)) {
    Say(WindowsListRefusal(path, true));
    return kExitFailure;
  }
  SaySummaries(sources, plan, path);
  Say(MergedIntoListText(path, rewrite, plan.newLines.size()));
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
