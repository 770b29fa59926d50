#include "system/file_rights.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace tagesblick {
namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAccessBits = 0777;

bool IsAcl(std::string_view name) { return name.starts_with("system.posix_acl_"); }

// The attributes that say who may do what, or that the user made: these
// must come along, or the rights would change.
bool MustBeKept(std::string_view name) { return name.starts_with("user.") || IsAcl(name); }

// The bytes of a list of names or of a value; sizes are asked first, and
// again when the attribute grew in between.
template <typename Read>
int ReadGrowing(std::vector<char>& bytes, Read read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

int KeepAttributes(int from, int to, bool withAcl) {
  std::vector<char> names;
  if (const int error =
          ReadGrowing(names, [from](char* into, std::size_t size) { return flistxattr(from, into, size); });
      error != 0) {
    // No attributes on this file system: none to keep.
    return error == ENOTSUP ? 0 : error;
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (IsAcl(name) && !withAcl) continue;
    const int readError = ReadGrowing(
        value, [from, &name](char* into, std::size_t size) { return fgetxattr(from, name.c_str(), into, size); });
    if (readError == ENODATA) continue;  // removed meanwhile
    int error = readError;
    if (error == 0 && fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) error = errno;
    if (error != 0 && MustBeKept(name)) return error;
  }
  return 0;
}

}  // namespace

int KeepRights(int from, const struct stat& status, int to) {
  const bool ownerKept = fchown(to, status.st_uid, status.st_gid) == 0;
  const bool groupKept = ownerKept || fchown(to, static_cast<uid_t>(-1), status.st_gid) == 0;
  // Set-user and set-group bits only for the old owner; the old group's
  // rights only for the old group.
  mode_t mode = status.st_mode & (ownerKept ? kPermissionBits : kAccessBits);
  if (!groupKept) mode &= S_IRWXU;
  if (fchmod(to, mode) != 0) return errno;
  // After the mode: the ACL sets the group bits to its mask, as they were.
  // Without the old group, its entries would be handed to ours.
  return KeepAttributes(from, to, groupKept);
}

}  // namespace tagesblick
