/*
 * Settles which path holds the list and opens it. The choice for writing starts from the choice
 * for reading, and both, like the hint, take the user's own place from one function. Whether a
 * file exists is asked only through the caller's isMissing, so choosing a path opens nothing.
 */
#include "driver/list_place.h"

#include "entries/list_file.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

bool IsAbsolute(const std::optional<std::string>& path) { return path && path->starts_with('/'); }

}  // namespace

std::optional<std::string> PerUserListPath(const ListPlaceEnvironment& environment) {
  const std::string tail = std::string("/tagesblick/") + kListFileName;
  // A value ending in a slash gives a double slash, which path lookup takes as one.
  if (IsAbsolute(environment.xdgConfigHome)) return *environment.xdgConfigHome + tail;
  if (IsAbsolute(environment.home)) return *environment.home + "/.config" + tail;
  return std::nullopt;
}

std::string ListFilePlace(const std::optional<std::string>& fileOption, const ListPlaceEnvironment& environment,
                          const std::function<bool(const std::string&)>& isMissing) {
  if (fileOption) return *fileOption;
  std::string inCurrentFolder = kListFileName;
  if (!isMissing(inCurrentFolder)) return inCurrentFolder;
  const std::optional<std::string> perUser = PerUserListPath(environment);
  if (perUser && !isMissing(*perUser)) return *perUser;
  return inCurrentFolder;
}

std::string ListFileToWrite(const std::optional<std::string>& fileOption, const ListPlaceEnvironment& environment,
                            const std::function<bool(const std::string&)>& isMissing) {
  std::string toRead = ListFilePlace(fileOption, environment, isMissing);
  // A path given by option is kept even when missing; otherwise a missing path here means that
  // neither place has a list.
  if (fileOption || !isMissing(toRead)) return toRead;
  return PerUserListPath(environment).value_or(toRead);
}

std::vector<std::string> MissingListHint(const ListPlaceEnvironment& environment) {
  const std::string here = std::string("./") + kListFileName;
  std::optional<std::string> perUser = PerUserListPath(environment);
  // Shown as a shell would take it.
  if (perUser && IsAbsolute(environment.home) && perUser->starts_with(*environment.home + "/")) {
    // With HOME "/home/a", cutting 7 characters leaves "/.config/tagesblick/geb.kal" after the
    // tilde; the slash in the test keeps "/home/ab" from matching.
    perUser = "~" + perUser->substr(environment.home->size());
  }
  return {
      "keine Liste in " + here + (perUser ? " oder " + *perUser : std::string()),
      "anlegen mit einem Editor oder mit tagesblick --vcard=KONTAKTE.vcf; mehr in man tagesblick",
  };
}

ListFile OpenListInput(const std::string& path, std::chrono::milliseconds lockWait) {
  // The wait applies only to a named file.
  return path == kStandardInputPath ? ListFileFromStandardInput() : OpenListFile(path, lockWait);
}

}  // namespace tagesblick
