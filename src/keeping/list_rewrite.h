// Replacing the list file without ever losing it: under an exclusive lock, the
// new bytes go to a temporary file beside it, are synced, the old bytes are
// kept as NAME.bak, and the new file is renamed over the old one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tagesblick {

struct ListRewrite {
  bool written = false;    // new bytes replaced the old (or created the file)
  bool created = false;    // the file did not exist and was made (its folder too)
  std::string backupPath;  // NAME.bak when an old file was kept
};

// Under an exclusive lock of `path` (the lock the listing takes shared), reads
// the old bytes and calls change(oldBytes); std::nullopt means nothing to
// write, and the file and its modification time stay. Otherwise the new bytes
// replace the old ones safely; for a symbolic link the file it names is
// replaced and the link stays. When `path` does not exist and createIfMissing
// is true, the file is created (O_EXCL) from change("").
// Every failure throws Failure, leaves the list byte for byte as it was and
// removes the temporary file; a list locked by another process gives the
// failure of a locked file (error 70).
// RewriteListFile for a change that need not hold the old and the new bytes
// at once: `change` takes the old bytes over (std::move from them as it
// likes) and says whether there is anything to write; `write` then hands the
// new bytes, piece by piece, to the function it is given. The backup is
// copied from the locked file itself.
using ListChange = std::function<bool(std::string oldBytes)>;
using ListWriter = std::function<void(const std::function<void(std::string_view piece)>& put)>;
ListRewrite RewriteListFileInPieces(const std::string& path, const ListChange& change, const ListWriter& write,
                                    bool createIfMissing);

ListRewrite RewriteListFile(const std::string& path,
                            const std::function<std::optional<std::string>(std::string_view oldBytes)>& change,
                            bool createIfMissing);

}  // namespace tagesblick
