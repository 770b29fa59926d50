// The contacts of one vCard file. A large regular file is read in parts on
// threads of their own, each copying and reading its own share: for an
// address book with photos the copy out of the kernel alone takes about as
// long as the reading of its cards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts/contact_import.h"

namespace tagesblick {

// Regular files from this size on are read in parts, none shorter than half
// of it; more parts than kMostParts cost more memory than they save time.
inline constexpr std::int64_t kPartedFileSize = std::int64_t{8} * 1024 * 1024;
inline constexpr std::size_t kMostParts = 4;

// As many parts as the processors this process may run on can read side by
// side, at most kMostParts.
std::size_t PartsForThisMachine();

// The contacts of the file open at `fd`, from where it stands to its end,
// their years held to `currentYear`; the same however many parts it is read
// in. Throws SystemError.
ContactSource ContactsOfFile(int fd, int currentYear, std::int64_t partedFrom = kPartedFileSize,
                             std::size_t parts = PartsForThisMachine());

}  // namespace tagesblick
