// Replacing the list file without ever losing it: under an exclusive lock,
// the new bytes and a copy of the old go to files beside it, are synced, the
// copy takes the place of NAME.bak and the new file that of the list. Every
// step works in the list's folder, opened once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "system/file_lock.h"

namespace tagesblick {

struct ListRewrite {
  bool written = false;        // new bytes replaced the old (or created the file)
  bool created = false;        // the file did not exist and was made (its folder too)
  std::string backupPath;      // NAME.bak when an old file was kept
  std::size_t otherNames = 0;  // hard links of the old file, which keep the old bytes
};

struct RewriteOptions {
  bool createIfMissing = false;  // a missing list is created from change("")
  std::chrono::milliseconds lockWait = kWriterLockWait;
};

// The list is read again when another program changed it between the
// reading and the replacing; after so many changes the writer gives up.
inline constexpr int kMostListChanges = 3;

// Under an exclusive lock of `path` (the lock the listing takes shared, and
// the record lock of lockf and fcntl where the list can be opened for
// writing), reads the old bytes and calls change(oldBytes); false means
// nothing to write, and the file and its modification time stay. Otherwise
// `write` hands the new bytes, piece by piece, to the function it is given,
// and they replace the old ones safely. `change` takes the old bytes over
// (std::move from them as it likes) and may be called again with the list
// as another program left it.
//
// A symbolic link is followed to the file it names, and the link stays,
// only where the link belongs to this user or to root. The new list and the
// backup get the old list's owner, group, mode and extended attributes.
// When `path` does not exist and options.createIfMissing is set, the file is
// created under a lock of its folder, without replacing a list that another
// run made meanwhile (that one is then changed instead).
//
// Every failure throws Failure and leaves the list and an old NAME.bak byte
// for byte as they were, unless its place says otherwise
// (kListChangedMeanwhile, kNewListUnsure); a lock not had within
// options.lockWait gives the failure of a locked file (error 70).
using ListChange = std::function<bool(std::string oldBytes)>;
using ListWriter = std::function<void(const std::function<void(std::string_view piece)>& put)>;
ListRewrite RewriteListFileInPieces(const std::string& path, const ListChange& change, const ListWriter& write,
                                    const RewriteOptions& options = {});

// For the summary of a rewrite that split a hard link: "; die harte
// Verknüpfung ist getrennt, 1 weiterer Name behält die alte Fassung";
// otherwise nothing.
std::string SplitLinkText(const ListRewrite& rewrite);

// The summary's last line of an import that added `added` lines through
// `rewrite` to the list at `path`, with its line end: "geb.kal: 3 Einträge
// eingefügt; die alte Fassung liegt in geb.kal.bak", or that a new list was
// made, or that nothing was new.
std::string MergedIntoListText(const std::string& path, const ListRewrite& rewrite, std::size_t added);

// RewriteListFileInPieces with the new bytes made whole from the old.
ListRewrite RewriteListFile(const std::string& path,
                            const std::function<std::optional<std::string>(std::string_view oldBytes)>& change,
                            const RewriteOptions& options = {});

}  // namespace tagesblick
