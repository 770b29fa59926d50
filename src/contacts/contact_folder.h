// --kontakte: the contacts of a vCard file, or of a folder read as a vdir
// (one card per file, as vdirsyncer keeps an address book): every *.vcf in
// it and in each of its subfolders, one level down. Read afresh at every
// listing; nothing is written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "contacts/contact_days.h"
#include "contacts/contact_import.h"

namespace tagesblick {

// A file of a --kontakte path that has a problem or a hint.
struct ContactFile {
  ContactSource source;  // its name is the file's path; its entries are taken
  std::string unread;    // why the file gave no card (German); empty when it was read
};

// What one --kontakte path gave, besides its dates.
struct ContactPath {
  std::string path;  // as given
  std::size_t contacts = 0;
  std::vector<ContactFile> problems;   // the files with a problem or a hint, by name
  std::optional<std::string> failure;  // the path itself could not be read (German)
};

// Reads `path` and adds its dates to `dates` (not yet sorted): a file's
// entries are let go of as soon as it is read, and only a file with a
// problem is kept. A symbolic link is followed, but a file or folder
// reached twice is read once; names beginning with "." are passed over, as
// the shell's *.vcf passes them over. The years of dates are held to
// `currentYear` as the import holds them. `nameEveryProblem`: every
// unreadable date is named, not the first few of each file (for the check).
ContactPath ReadContactPath(const std::string& path, ContactDates& dates, int currentYear,
                            bool nameEveryProblem = false);

// The cards of a path that could not be read, and where the first is.
struct UnreadCards {
  std::size_t count = 0;  // cards, and files that gave none
  std::string first;      // "FILE:LINE: what" or "FILE: why"
};

// Nothing when the path was read whole.
std::optional<UnreadCards> UnreadCardsOf(const ContactPath& read);

// The line for standard error of a path that failed, without the program's
// name and line end: "kontakte: 2 Karten nicht lesbar, zuerst
// kontakte/anna.vcf:4: BDAY:0000".
std::string ContactPathFailureText(const ContactPath& read, const UnreadCards& unread);

// The contacts' part of the check: for each path its files' problems
// ("FILE:LINE: Problem: ...": a date that cannot be read, a card without a
// name) and hints ("FILE:LINE: Hinweis: ...": a date passed over, a year
// left out), then a summary line; `faults` counts the problems.
std::string ContactCheckReport(const std::vector<ContactPath>& paths, std::size_t& faults);

}  // namespace tagesblick
