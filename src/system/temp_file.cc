#include "system/temp_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>  // renameat2 and its flags
#include <string_view>

namespace tagesblick {
namespace {

// Enough tries that names taken by another user's guesses cannot stop a
// run: each try draws new random characters.
constexpr int kNameTries = 64;
constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomName(const std::string& prefix) {
  std::array<unsigned char, kTempNameRandomCharacters> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t drawn = getrandom(random.data() + got, random.size() - got, 0);
    if (drawn > 0) got += static_cast<std::size_t>(drawn);
  }
  std::string name = prefix;
  for (const unsigned char byte : random) name += kNameCharacters[byte % kNameCharacters.size()];
  return name;
}

// O_TMPFILE is refused with EOPNOTSUPP by a file system without it and with
// EISDIR or EINVAL by kernels that do not know it.
bool WithoutNamelessFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::string ProcessPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int CreateTempFile(int folder, const std::string& prefix, mode_t mode, TempFile& file) {
  file.file.Reset(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (file.file) return 0;
  if (!WithoutNamelessFiles(errno)) return errno;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = RandomName(prefix);
    file.file.Reset(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.file) {
      file.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

int NameTempFile(int folder, const std::string& prefix, TempFile& file) {
  if (!file.name.empty()) return 0;
  // AT_EMPTY_PATH would need a privilege; the file's entry in /proc does not.
  const std::string self = ProcessPath(file.Get());
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = RandomName(prefix);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

int PublishTempFile(int folder, const std::string& name, TempFile& file) {
  if (file.name.empty()) {
    return linkat(AT_FDCWD, ProcessPath(file.Get()).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }
  if (linkat(folder, file.name.c_str(), folder, name.c_str(), 0) != 0) {
    const int error = errno;
    if (error == EEXIST) return error;
    // A file system without hard links: a rename that replaces nothing.
    if (renameat2(folder, file.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) return errno;
    file.name.clear();
    return 0;
  }
  unlinkat(folder, file.name.c_str(), 0);
  file.name.clear();
  return 0;
}

void DiscardTempFile(int folder, TempFile& file) {
  if (!file.name.empty()) unlinkat(folder, file.name.c_str(), 0);
  file.name.clear();
  file.file.Reset();
}

}  // namespace tagesblick
