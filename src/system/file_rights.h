// The rights of a file handed to the one that replaces it: owner, group,
// mode and every extended attribute, the POSIX ACL among them (it is the
// attribute system.posix_acl_access), never wider than they were.
#pragma once

#include <sys/stat.h>

namespace tagesblick {

// Gives `to` the rights of `from`, whose status is `status`. Where the
// owner cannot be kept (another user's file), the group still may; where
// neither can, only the owner's bits are kept and no ACL. Returns 0, or the errno of a
// refused ownership, mode, ACL or user attribute; attributes that only the
// system or a privilege may set (security.*, trusted.*) are kept where
// allowed and otherwise left.
int KeepRights(int from, const struct stat& status, int to);

}  // namespace tagesblick
