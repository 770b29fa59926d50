/*
 * Reads the contact dates out of one path: a folder with its subfolders one level down, or a
 * single file or pipe. ReadContactPath opens the path and passes a folder to ReadFolder, which
 * lists, sorts and opens the card files. Both routes end in ReadNamedFile, which turns a failed
 * read into a reason kept beside the file's name, so one bad file does not stop the rest.
 * UnreadCardsOf and ContactCheckReport then describe such a reading. ContactDatesOf moves the
 * sources out of it and so has to come after them.
 */
#include "driver/contact_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "contacts/contact_parts.h"
#include "driver/block_reading.h"
#include "driver/contact_file.h"
#include "system/descriptor.h"
#include "system/errno_text.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;
constexpr std::string_view kVcardEnding = ".vcf";

// Wording for the path the user named; what fails inside a folder takes the plain ErrnoText
// instead.
std::string OpenErrorText(int error) {
  switch (error) {
    case ENOENT: return "Datei nicht gefunden";
    case ENOTDIR: return "Pfad nicht gefunden";
    default: return ErrnoText(error);
  }
}

// The name must be longer than the ending, so ".vcf" alone is refused while "a.vcf" passes.
// Capitals are folded for A to Z by hand, independent of the locale, so "KARTE.VCF" passes too.
bool IsVcardName(std::string_view name) {
  if (name.size() <= kVcardEnding.size()) return false;
  const std::string_view ending = name.substr(name.size() - kVcardEnding.size());
  return std::equal(ending.begin(), ending.end(), kVcardEnding.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The file or folder an entry names, its link followed.
struct Found {
  std::string name;  // from the folder read, "sub/karte.vcf" one level down
  // Device and inode together identify the file itself, whatever name led to it. ReadFolder relies
  // on them to drop second names and to recognise its own folder.
  dev_t device = 0;
  ino_t inode = 0;
  bool folder = false;
};

// Whom an entry of `folder` names; false for what is neither a file nor a
// folder, or is gone.
bool Look(int folder, const dirent& entry, dev_t folderDevice, Found& found) {
  found.name = entry.d_name;
  // Most entries say what they are: only a link, or a file system that does
  // not tell, costs a look.
  if (entry.d_type == DT_REG || entry.d_type == DT_DIR) {
    // The entry gives its inode but no device, so the device of the folder being read stands in
    // for it.
    found.device = folderDevice;
    found.inode = entry.d_ino;
    found.folder = entry.d_type == DT_DIR;
    return true;
  }
  // Flags of 0 make fstatat follow a link, so the device and inode are those of the target. A link
  // that leads nowhere fails here and the entry is passed over without an error.
  struct stat status {};
  if (fstatat(folder, entry.d_name, &status, 0) != 0) return false;
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return false;
  found.device = status.st_dev;
  found.inode = status.st_ino;
  found.folder = S_ISDIR(status.st_mode);
  return true;
}

// The entries of the open folder `fd` (which it takes), names beginning
// with "." passed over.
std::vector<Found> FolderEntries(int fd, int& error) {
  struct stat status {};
  // The descriptor belongs to this function from the call on, so each way out closes it, the
  // failures included.
  if (fstat(fd, &status) != 0) {
    error = errno;
    close(fd);
    return {};
  }
  DIR* const folder = fdopendir(fd);
  // When fdopendir fails, the descriptor is still ours to close; once it succeeds, closedir closes
  // it.
  if (folder == nullptr) {
    error = errno;
    close(fd);
    return {};
  }
  std::vector<Found> found;
  // readdir returns null both at the end and on an error, and errno alone tells them apart. It is
  // cleared before each call, since Look may leave a value behind, for instance from a dead link.
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') {
      Found one;
      if (Look(dirfd(folder), *entry, status.st_dev, one)) found.push_back(std::move(one));
    }
    errno = 0;
  }
  // Taken before closedir, which may change errno. Entries found before an error are still
  // returned, and the caller decides whether they count.
  error = errno;
  closedir(folder);
  return found;
}

// Reads the open file `fd` to its end.
ContactSource ReadContactFile(int fd, bool nameEveryProblem, std::size_t parts) {
  struct stat status {};
  // A pipe has no size to go by, and a file whose status cannot be had is not counted as large;
  // both are read block by block below.
  const bool large = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= kPartedFileSize;
  // A large export is read in parts; the check reads it in turn, to name
  // every problem.
  if (large && !nameEveryProblem) return ContactsOfFile(fd, kPartedFileSize, parts);
  ContactReading reading = ReadingFromStart();
  reading.source.nameEveryProblem = nameEveryProblem;
  // The buffer starts uninitialised, which is fine because just the `got` bytes of each read are
  // looked at.
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  while (const std::size_t got = ReadSome(fd, block.get(), kBlock)) {
    FeedContactBytes(reading, std::string_view(block.get(), got));
  }
  FinishContactReading(reading);
  // A member is not moved on return by itself; without std::move the whole source would be copied.
  return std::move(reading.source);
}

// Does not close `fd`; the caller's Descriptor has to outlive the call. A file that reads well but
// holds no contact is marked unread as well.
ContactFile ReadNamedFile(int fd, std::string name, bool nameEveryProblem, std::size_t parts) {
  ContactFile file;
  try {
    file.source = ReadContactFile(fd, nameEveryProblem, parts);
    if (file.source.contacts == 0) file.unread = "keine Visitenkarte (BEGIN:VCARD)";
  } catch (const SystemError& failure) {
    // Whatever was read before the failure is dropped, so a file counts whole or not at all.
    file.source = ContactSource{};
    file.unread = SystemErrorReason(failure);
  }
  // Set after the reading, because both branches above replace the whole source and would wipe the
  // name.
  file.source.name = std::move(name);
  file.source.entries.shrink_to_fit();
  return file;
}

// Avoids a doubled slash: "karten" and "karten/" both give "karten/a.vcf".
std::string Joined(const std::string& folder, std::string_view name) {
  return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

// Every *.vcf of the folder `fd` (taken) and of its subfolders.
void ReadFolder(int fd, ContactPath& read, bool nameEveryProblem) {
  struct stat top {};
  fstat(fd, &top);
  // FolderEntries closes the descriptor it is given, yet the files and subfolders are opened
  // relative to this folder afterwards. The duplicate keeps the folder open for that.
  Descriptor folderHeld;
  try {
    folderHeld = Duplicate(fd);
  } catch (const SystemError& failure) {
    // Owns `fd` just to close it on this early return.
    const Descriptor taken(fd);
    read.failure = ErrnoText(failure.error);
    return;
  }
  int error = 0;
  std::vector<Found> entries = FolderEntries(fd, error);
  // An error in the top folder fails the whole path, even if some entries were read. In a
  // subfolder the entries found are kept and the subfolder is noted as unread.
  if (error != 0) {
    read.failure = ErrnoText(error);
    return;
  }
  const int folder = folderHeld.Get();
  std::vector<Found> files;
  for (Found& entry : entries) {
    if (!entry.folder) {
      if (IsVcardName(entry.name)) files.push_back(std::move(entry));
      continue;
    }
    // One level down only, and the folder itself not again.
    if (entry.device == top.st_dev && entry.inode == top.st_ino) continue;
    Descriptor sub;
    try {
      // O_DIRECTORY makes the open fail if the name has stopped being a folder since it was
      // listed.
      sub = OpenInFolder(folder, entry.name, O_RDONLY | O_DIRECTORY);
    } catch (const SystemError& failure) {
      ContactFile unread;
      unread.source.name = Joined(read.path, entry.name);
      unread.unread = ErrnoText(failure.error);
      read.files.push_back(std::move(unread));
      continue;
    }
    int subError = 0;
    for (Found& inner : FolderEntries(sub.Release(), subError)) {
      if (inner.folder || !IsVcardName(inner.name)) continue;
      // The prefix makes the name usable from the top folder, where the file is opened later, and
      // lets it sort among the others.
      inner.name = entry.name + "/" + inner.name;
      files.push_back(std::move(inner));
    }
    if (subError != 0) {
      ContactFile unread;
      unread.source.name = Joined(read.path, entry.name);
      unread.unread = ErrnoText(subError);
      read.files.push_back(std::move(unread));
    }
  }
  // By name, and a file that two names reach read under the first.
  std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
  std::set<std::pair<dev_t, ino_t>> seen;
  const std::size_t parts = PartsForThisMachine();
  for (const Found& file : files) {
    // If a.vcf and b.vcf are links to one file, a.vcf sorts first and is inserted; b.vcf then
    // finds the pair present and is skipped. Without this its contacts would appear twice.
    if (!seen.emplace(file.device, file.inode).second) continue;
    std::string name = Joined(read.path, file.name);
    Descriptor held;
    try {
      held = OpenInFolder(folder, file.name, O_RDONLY | O_NONBLOCK);
    } catch (const SystemError& failure) {
      ContactFile unread;
      unread.source.name = std::move(name);
      unread.unread = ErrnoText(failure.error);
      read.files.push_back(std::move(unread));
      continue;
    }
    read.files.push_back(ReadNamedFile(held.Get(), std::move(name), nameEveryProblem, parts));
  }
  // Unread subfolders were added before the files, so a second sort puts them in their place by
  // name.
  std::stable_sort(read.files.begin(), read.files.end(),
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

ContactPath ReadContactPath(const std::string& path, bool nameEveryProblem) {
  ContactPath read;
  read.path = path;
  // Not blocking: a FIFO is not waited for here.
  Descriptor held;
  try {
    held = OpenPath(path, O_RDONLY | O_NONBLOCK);
  } catch (const SystemError& failure) {
    read.failure = OpenErrorText(failure.error);
    return read;
  }
  const int fd = held.Get();
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    // ReadFolder takes the descriptor over, hence Release; a single file stays with `held` until
    // the reading is done.
    ReadFolder(held.Release(), read, nameEveryProblem);
    return read;
  }
  // A pipe (a process substitution) is read as it comes.
  if (!S_ISREG(status.st_mode)) WaitForBytes(fd);
  read.files.push_back(ReadNamedFile(fd, path, nameEveryProblem, PartsForThisMachine()));
  return read;
}

std::optional<UnreadCards> UnreadCardsOf(const ContactPath& read) {
  // A failed path has a count of 0 and still returns a value, so callers must test for the value,
  // not the count.
  if (read.failure) return UnreadCards{0, read.path + ": " + *read.failure};
  UnreadCards unread;
  for (const ContactFile& file : read.files) {
    if (!file.unread.empty()) {
      if (unread.count == 0) unread.first = file.source.name + ": " + file.unread;
      // A file that could not be read counts as one card: with another file's 3 unread cards the
      // sum is 4. The zero count also marks that `first` is still to be filled.
      ++unread.count;
      continue;
    }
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

// Expects the result of UnreadCardsOf for the same `read`; on a failed path `first` already holds
// path and reason.
std::string ContactPathFailureText(const ContactPath& read, const UnreadCards& unread) {
  if (read.failure) return unread.first;
  return read.path + ": " + CardsText(unread.count) + " nicht lesbar, zuerst " + unread.first;
}

ContactDates ContactDatesOf(std::vector<ContactPath>& paths) {
  std::vector<ContactSource> sources;
  for (ContactPath& path : paths) {
    for (ContactFile& file : path.files) {
      // The source is moved out, leaving `paths` unfit for a later report. Unread files are left
      // out.
      if (file.unread.empty()) sources.push_back(std::move(file.source));
    }
  }
  ContactDates dates = SortedContactDates(sources);
  return dates;
}

// Each path gets its problem lines first and then one summary line, also when it failed: "0
// Kontakte, 1 Problem".
std::string ContactCheckReport(const std::vector<ContactPath>& paths, std::size_t& faults) {
  std::string report;
  for (const ContactPath& path : paths) {
    std::size_t problems = 0;
    std::size_t contacts = 0;
    const auto problem = [&](const std::string& where, const std::string& what) {
      report += where + ": Problem: " + what + "\n";
      ++problems;
    };
    if (path.failure) problem(path.path, *path.failure);
    for (const ContactFile& file : path.files) {
      const ContactSource& source = file.source;
      if (!file.unread.empty()) {
        problem(source.name, file.unread);
        continue;
      }
      contacts += source.contacts;
      // In line order, the two kinds together.
      std::vector<std::pair<std::size_t, std::string>> named;
      for (const NamedProblem& unread : source.unreadDates.named) {
        named.emplace_back(unread.line, "Datum nicht lesbar: " + unread.shown + "; es erscheint nicht");
      }
      for (const NamedProblem& unnamed : source.unnamed.named) {
        named.emplace_back(unnamed.line, "Karte mit Datum, aber ohne Namen (FN, N); sie erscheint nicht");
      }
      // Dates were added first, so a stable sort keeps them ahead of a nameless card on the same
      // line.
      std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [line, what] : named) problem(source.name + ":" + std::to_string(line), what);
    }
    report += path.path + ": " + std::to_string(contacts) + (contacts == 1 ? " Kontakt" : " Kontakte") + ", " +
              (problems == 0 ? std::string("keine Probleme")
                             : std::to_string(problems) + (problems == 1 ? " Problem" : " Probleme")) +
              "\n";
    // Added to, not set, so the caller has to start `faults` at a value of its own.
    faults += problems;
  }
  return report;
}

}  // namespace tagesblick
