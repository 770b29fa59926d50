#include "driver/import_mode.h"

#include <sys/stat.h>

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
#include "text/standard_input.h"

namespace tagesblick {
namespace {

constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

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

ContactSource ReadSource(const std::string& path, const ListIdentity& list, const ImportSetup& setup) {
  const std::string name = InputName(path);
  ContactSource source;
  ReadNamed(name, [&] {
    if (path == kStandardInputPath) {
      source = ContactsOfFile(setup.streams.input, setup.currentYear);
    } else {
      const Descriptor file = OpenSource(path, list);
      source = ContactsOfFile(file.Get(), setup.currentYear);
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

std::string Summaries(const std::vector<ContactSource>& sources, const ImportPlan& plan, const std::string& listName) {
  std::string said;
  for (std::size_t i = 0; i < sources.size(); ++i) said += ImportSummary(sources[i], plan.outcomes[i]);
  return said + ListEncodingNotes(plan, listName);
}

// --datei -: the list comes from the input stream and the merged list goes
// to the output stream, whether or not anything was added; no file is
// written.
void MergeStreams(std::vector<ContactSource>& sources, const ModeStreams& streams, ModeResult& result) {
  const std::string name(kStandardInputName);
  std::string list;
  ReadNamed(name, [&list, &streams] {
    ReadBlocksInTurn(streams.input, kReadBlock, [&list](std::string_view bytes) { list.append(bytes); });
  });
  const ImportPlan plan = PlanImport(list, sources);
  // The summaries need no entry: their memory goes before the merge's.
  for (ContactSource& source : sources) std::vector<ContactEntry>().swap(source.entries);
  const std::string merged = plan.newLines.empty() ? list : MergedListBytes(list, plan.newLines, plan.newLineDates);
  // A refused list still goes through unchanged, so that no pipe empties it.
  const bool refused = RefusesList(plan);
  result.message += refused ? WindowsListRefusal(name, false) : Summaries(sources, plan, name);
  result.exitStatus = refused ? kExitFailure : kExitSuccess;
  try {
    WriteAll(streams.output, merged);
  } catch (const SystemError& failure) {
    result.message += KeeperFailureLine(failure) + "\n";
    result.exitStatus = kExitFailure;
  }
}

void MergeIntoFile(const std::vector<ContactSource>& sources, const ImportSetup& setup, ModeResult& result) {
  const std::string& path = setup.listFilePath;
  ImportPlan plan;
  const auto change = [&sources, &plan](std::string_view oldBytes) -> std::optional<std::string> {
    plan = PlanImport(oldBytes, sources);
    if (plan.newLines.empty()) return std::nullopt;
    return MergedListBytes(oldBytes, plan.newLines, plan.newLineDates);
  };
  const ListRewrite rewrite =
      RewriteListFile(path, change, RewriteOptions{.createIfMissing = true, .lockWait = setup.lockWait});
  if (RefusesList(plan)) {
    result = {kExitFailure, WindowsListRefusal(path, true)};
    return;
  }
  result = {kExitSuccess, Summaries(sources, plan, path) + MergedIntoListText(path, rewrite, plan.newLines.size())};
}

}  // namespace

ModeResult RunImport(const ImportSetup& setup) {
  const bool streamed = setup.listFilePath == kStandardInputPath;
  const std::string listName = InputName(setup.listFilePath);
  ListIdentity list;
  list.exists = !streamed && PathStatus(setup.listFilePath, list.status);
  ModeResult result;
  try {
    std::vector<ContactSource> sources;
    for (const std::string& path : setup.vcardPaths) sources.push_back(ReadSource(path, list, setup));
    if (streamed) {
      MergeStreams(sources, setup.streams, result);
    } else {
      MergeIntoFile(sources, setup, result);
    }
    return result;
  } catch (const SourceError& error) {
    result.message +=
        KeeperLine(error.path, "nicht \u00fcbernommen", error.why, "die Liste bleibt, wie sie war") + "\n";
  } catch (const SystemError& failure) {
    result.message += KeeperFailureLine(failure, "die Liste bleibt, wie sie war") + "\n";
  } catch (const Failure& failure) {
    result.message += FailureText(listName, failure);
  } catch (const std::bad_alloc&) {
    result.message +=
        FailureText(listName, Failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory, ENOMEM});
  }
  result.exitStatus = kExitFailure;
  return result;
}

int RunImportCommand(const Invocation& invocation, const std::string& listFilePath, int currentYear) {
  // Past a file size limit a write then fails with EFBIG, which is reported,
  // instead of ending the program midway.
  signal(SIGXFSZ, SIG_IGN);
  ImportSetup setup;
  setup.vcardPaths = invocation.vcardPaths;
  setup.listFilePath = listFilePath;
  setup.currentYear = currentYear;
  return EndOfMode(RunImport(setup));
}

}  // namespace tagesblick
