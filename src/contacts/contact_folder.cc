/*
 * Reads the vCard files a path leads to, be it a single file, a pipe or a folder, and words in
 * German what went wrong with them. ReadContactPath opens the path and sends a folder through
 * ReadFolder, which lists, sorts and drops duplicates before it reads the first file; both routes
 * end in ReadNamedFile. There a file's dates go to the caller's ContactDates, and the file itself
 * stays in the ContactPath only if something is to be reported. A Reading carries both targets,
 * the settings and one buffer from file to file. The text functions work afterwards on the
 * finished ContactPath, and ContactPathFailureText needs the result of UnreadCardsOf for the same
 * path.
 */
#include "contacts/contact_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>
#include <string_view>
#include <tuple>
#include <utility>

#include "contacts/contact_file.h"
#include "contacts/contact_parts.h"
#include "system/descriptor.h"
#include "system/errno_text.h"
#include "system/folder_entries.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "text/ascii.h"

namespace tagesblick {
namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;
constexpr std::string_view kVcardEnding = ".vcf";

// Used for the path as given alone; entries found inside a folder get the plain ErrnoText.
std::string OpenErrorText(int error) {
  switch (error) {
    case ENOENT: return "Datei nicht gefunden";
    case ENOTDIR: return "Pfad nicht gefunden";
    default: return ErrnoText(error);
  }
}

// The size test is strict, so a file named just ".vcf" does not count.
bool IsVcardName(std::string_view name) {
  return name.size() > kVcardEnding.size() && EndsWithAnyCase(name, kVcardEnding);
}

// Whether a file that fills a whole first block is an export large enough
// to be read in parts, from its start.
bool LargeExport(int fd) {
  struct stat status {};
  // The rewind comes last: on a false answer the offset still stands after the first block, and
  // ReadContactFile goes on from there with the block it holds.
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= kPartedFileSize &&
         lseek(fd, 0, SEEK_SET) == 0;
}

// The file at `fd`, from its start. A vdir's file, one card, fits in the
// first read, which costs one call: a regular file that gives less than was
// asked for has ended.
ContactSource ReadContactFile(int fd, bool regular, int currentYear, bool nameEveryProblem, std::size_t parts,
                              char* block) {
  std::size_t got = ReadSome(fd, block, kBlock);
  // A large export is read in parts; the check reads it in turn, to name
  // every problem.
  if (got == kBlock && !nameEveryProblem && LargeExport(fd)) {
    // ContactsOfFile reads from the current offset, which LargeExport has set back to 0, so the
    // block already read is read again there and not lost.
    return ContactsOfFile(fd, currentYear, kPartedFileSize, parts);
  }
  ContactReading reading = ReadingFromStart(currentYear);
  // Must be set before the first bytes are fed: AddContact looks at it for each card, and a
  // problem that was only counted cannot be named later.
  reading.source.nameEveryProblem = nameEveryProblem;
  while (got > 0) {
    FeedContactBytes(reading, std::string_view(block, got));
    // A regular file of 3000 bytes ends here after one read. One of exactly 65536 bytes needs a
    // second read, which gives 0. A pipe may give short reads midway and goes on until 0.
    if (regular && got < kBlock) break;
    got = ReadSome(fd, block, kBlock);
  }
  FinishContactReading(reading);
  return std::move(reading.source);
}

// What is read goes into `dates` and `read`: only a file with a problem is
// kept whole, without its entries.
struct Reading {
  ContactPath& read;
  ContactDates& dates;
  int currentYear = 0;
  bool nameEveryProblem = false;
  std::size_t parts = 1;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlock);  // one for every file
};

// For a file or subfolder that could not be opened or listed. `why` must not be empty, since a
// non-empty `unread` is what tells the reports that no card came from it.
void KeepUnread(Reading& reading, std::string name, std::string why) {
  ContactFile unread;
  unread.source.name = std::move(name);
  unread.unread = std::move(why);
  reading.read.problems.push_back(std::move(unread));
}

void ReadNamedFile(Reading& reading, int fd, bool regular, std::string name) {
  ContactFile file;
  try {
    file.source =
        ReadContactFile(fd, regular, reading.currentYear, reading.nameEveryProblem, reading.parts, reading.block.get());
    if (file.source.contacts == 0) file.unread = "keine Visitenkarte (BEGIN:VCARD)";
  } catch (const SystemError& failure) {
    // A file that fails half way counts as not read at all: the cards before the failure add
    // neither contacts nor dates.
    file.source = ContactSource{};
    file.unread = SystemErrorReason(failure);
  }
  // Set only now, because both the result of the read and the reset after a failure replace the
  // whole source, name included.
  file.source.name = std::move(name);
  reading.read.contacts += file.source.contacts;
  AddContactDates(reading.dates, file.source);
  const ContactSource& source = file.source;
  // Unread dates and unnamed cards need no test of their own, as AddContact raises unreadCards for
  // a card with either. The other two counts are hints, which the check reports as well.
  if (!file.unread.empty() || source.unreadCards > 0 || source.passedOver.count > 0 || source.yearsLeftOut.count > 0) {
    reading.read.problems.push_back(std::move(file));
  }
}

std::string Joined(const std::string& folder, std::string_view name) {
  return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

// Every *.vcf of the folder `fd` (taken) and of its subfolders.
void ReadFolder(int fd, Reading& reading) {
  ContactPath& read = reading.read;
  struct stat top {};
  fstat(fd, &top);
  Descriptor folder;
  try {
    // FolderEntries takes `fd`, so a second descriptor is needed to open subfolders and files by
    // name afterwards.
    folder = Duplicate(fd);
  } catch (const SystemError& failure) {
    // FolderEntries is not reached on this way out, so the descriptor is owned here instead.
    const Descriptor taken(fd);
    read.failure = ErrnoText(failure.error);
    return;
  }
  int error = 0;
  std::vector<FolderEntry> entries = FolderEntries(fd, error);
  if (error != 0) {
    read.failure = ErrnoText(error);
    return;
  }
  std::vector<FolderEntry> files;
  for (FolderEntry& entry : entries) {
    if (!entry.folder) {
      if (IsVcardName(entry.name)) files.push_back(std::move(entry));
      continue;
    }
    // One level down only, and the folder itself not again.
    if (entry.device == top.st_dev && entry.inode == top.st_ino) continue;
    Descriptor sub;
    try {
      sub = OpenInFolder(folder.Get(), entry.name, O_RDONLY | O_DIRECTORY);
    } catch (const SystemError& failure) {
      // A subfolder that cannot be opened becomes a problem of its own, and the rest of the folder
      // is still read.
      KeepUnread(reading, Joined(read.path, entry.name), ErrnoText(failure.error));
      continue;
    }
    int subError = 0;
    for (FolderEntry& inner : FolderEntries(sub.Release(), subError)) {
      if (inner.folder || !IsVcardName(inner.name)) continue;
      // With the subfolder in front, as in "privat/anna.vcf", the name can be opened from the top
      // folder's descriptor, so no subfolder has to stay open.
      inner.name = entry.name + "/" + inner.name;
      files.push_back(std::move(inner));
    }
    if (subError != 0) KeepUnread(reading, Joined(read.path, entry.name), ErrnoText(subError));
  }
  // Swapping with an empty vector gives the memory back before the files are read; clear() would
  // keep the capacity.
  std::vector<FolderEntry>().swap(entries);
  // By name, and a file that two names reach read under the first.
  std::sort(files.begin(), files.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  // Indices into `files`, sorted so that names of one file lie side by side. If a.vcf and c.vcf
  // share an inode and b.vcf has another, with the lower inode first, the order is 0, 2, 1 and
  // only again[2] is set. The index as last key puts the first name at the head of its group,
  // which relies on `files` being sorted by name already.
  std::vector<std::size_t> byFile(files.size());
  std::iota(byFile.begin(), byFile.end(), std::size_t{0});
  std::sort(byFile.begin(), byFile.end(), [&files](std::size_t a, std::size_t b) {
    return std::tie(files[a].device, files[a].inode, a) < std::tie(files[b].device, files[b].inode, b);
  });
  std::vector<bool> again(files.size(), false);
  for (std::size_t i = 1; i < byFile.size(); ++i) {
    const FolderEntry& before = files[byFile[i - 1]];
    const FolderEntry& file = files[byFile[i]];
    again[byFile[i]] = before.device == file.device && before.inode == file.inode;
  }
  std::vector<std::size_t>().swap(byFile);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (again[i]) continue;
    std::string name = Joined(read.path, files[i].name);
    Descriptor opened;
    try {
      // O_NONBLOCK keeps the open from waiting for a writer should the name belong to a FIFO.
      opened = OpenInFolder(folder.Get(), files[i].name, O_RDONLY | O_NONBLOCK);
    } catch (const SystemError& failure) {
      KeepUnread(reading, std::move(name), ErrnoText(failure.error));
      continue;
    }
    ReadNamedFile(reading, opened.Get(), true, std::move(name));
  }
  // Subfolders that failed were noted during the listing, ahead of every file, so the problems are
  // not yet in name order. UnreadCardsOf takes the first one from this order.
  std::stable_sort(read.problems.begin(), read.problems.end(),
                   [](const ContactFile& a, const ContactFile& b) { return a.source.name < b.source.name; });
}

std::string CardsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " Karte" : " Karten"); }

// The first problem of a file read, as "FILE:LINE: what".
std::optional<std::pair<std::size_t, std::string>> FirstProblemOf(const ContactSource& source) {
  std::optional<std::pair<std::size_t, std::string>> first;
  if (!source.unreadDates.named.empty()) {
    first.emplace(source.unreadDates.named.front().line, source.unreadDates.named.front().shown);
  }
  if (!source.unnamed.named.empty() && (!first || source.unnamed.named.front().line < first->first)) {
    first.emplace(source.unnamed.named.front().line, "Karte ohne Namen");
  }
  return first;
}

}  // namespace

ContactPath ReadContactPath(const std::string& path, ContactDates& dates, int currentYear, bool nameEveryProblem) {
  ContactPath read;
  read.path = path;
  // Filled by position, so the order of the fields in Reading matters. The number of parts is
  // asked for once per path, not for every file.
  Reading reading{read, dates, currentYear, nameEveryProblem, PartsForThisMachine()};
  // Not blocking: a FIFO is not waited for here.
  Descriptor held;
  try {
    held = OpenPath(path, O_RDONLY | O_NONBLOCK);
  } catch (const SystemError& failure) {
    read.failure = OpenErrorText(failure.error);
    return read;
  }
  const int fd = held.Get();
  // Zeroed, so that after a failed fstat the path is neither folder nor regular file and is read
  // like a pipe.
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    // Released because ReadFolder takes the descriptor over.
    ReadFolder(held.Release(), reading);
    return read;
  }
  // A pipe (a process substitution) is read as it comes.
  if (!S_ISREG(status.st_mode)) WaitForBytes(fd);
  ReadNamedFile(reading, fd, S_ISREG(status.st_mode), path);
  return read;
}

std::optional<UnreadCards> UnreadCardsOf(const ContactPath& read) {
  // The count is 0 here although the path failed, so callers must test whether there is a result,
  // not its count.
  if (read.failure) return UnreadCards{0, read.path + ": " + *read.failure};
  UnreadCards unread;
  for (const ContactFile& file : read.problems) {
    if (!file.unread.empty()) {
      if (unread.count == 0) unread.first = file.source.name + ": " + file.unread;
      // A file that gave no card counts as one, a file that was read by its unread cards: one
      // unopened file and one with 3 such cards make 4.
      ++unread.count;
      continue;
    }
    // Kept for hints alone, which are no failure.
    if (file.source.unreadCards == 0) continue;
    if (unread.count == 0) {
      if (const auto first = FirstProblemOf(file.source)) {
        unread.first = file.source.name + ":" + std::to_string(first->first) + ": " + first->second;
      } else {
        unread.first = file.source.name;
      }
    }
    unread.count += file.source.unreadCards;
  }
  if (unread.count == 0) return std::nullopt;
  return unread;
}

std::string ContactPathFailureText(const ContactPath& read, const UnreadCards& unread) {
  // `first` already holds the path and the reason in this case.
  if (read.failure) return unread.first;
  return read.path + ": " + CardsText(unread.count) + " nicht lesbar, zuerst " + unread.first;
}

// `faults` is added to and never reset, so the caller sets its starting value. Only named problems
// are reported and counted, which is all of them only if the paths were read with
// nameEveryProblem.
std::string ContactCheckReport(const std::vector<ContactPath>& paths, std::size_t& faults) {
  std::string report;
  for (const ContactPath& path : paths) {
    std::size_t problems = 0;
    std::size_t hints = 0;
    const auto say = [&](const std::string& where, bool hint, const std::string& what) {
      report += where;
      report += hint ? ": Hinweis: " : ": Problem: ";
      report += what;
      report += '\n';
      ++(hint ? hints : problems);
    };
    if (path.failure) say(path.path, false, *path.failure);
    for (const ContactFile& file : path.problems) {
      const ContactSource& source = file.source;
      if (!file.unread.empty()) {
        say(source.name, false, file.unread);
        continue;
      }
      // In line order, every kind together.
      struct Finding {
        std::size_t line;
        bool hint;
        std::string what;
      };
      std::vector<Finding> found;
      for (const NamedProblem& unread : source.unreadDates.named) {
        found.push_back({unread.line, false, "Datum nicht lesbar: " + unread.shown + "; es erscheint nicht"});
      }
      for (const NamedProblem& unnamed : source.unnamed.named) {
        found.push_back({unnamed.line, false, "Karte mit Datum, aber ohne Namen (FN, N); sie erscheint nicht"});
      }
      for (const NamedProblem& passed : source.passedOver.named) {
        found.push_back({passed.line, true, "Datum \u00fcbergangen: " + passed.shown});
      }
      for (const NamedProblem& year : source.yearsLeftOut.named) found.push_back({year.line, true, year.shown});
      // Stable, so findings at the same line keep the order in which the four lists were added:
      // unread dates, unnamed cards, passed-over dates, years.
      std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
      for (const Finding& finding : found)
        say(source.name + ":" + std::to_string(finding.line), finding.hint, finding.what);
    }
    report += path.path + ": " + std::to_string(path.contacts) + (path.contacts == 1 ? " Kontakt" : " Kontakte") +
              ", " +
              (problems == 0 ? std::string("keine Probleme")
                             : std::to_string(problems) + (problems == 1 ? " Problem" : " Probleme"));
    if (hints > 0) report += ", " + std::to_string(hints) + (hints == 1 ? " Hinweis" : " Hinweise");
    report += '\n';
    // Hints are left out, so a path with hints alone adds no fault.
    faults += problems;
  }
  return report;
}

}  // namespace tagesblick
