// Where the list file is read from: the file named on the command line, else
// geb.kal in the current folder, else the user's own list below the XDG
// configuration folder. Every mode that reads the list asks here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entries/list_file.h"

namespace tagesblick {

// The environment values that decide the user's own list, as the
// environment holds them; nothing when unset.
struct ListPlaceEnvironment {
  std::optional<std::string> xdgConfigHome;
  std::optional<std::string> home;
};

// $XDG_CONFIG_HOME/tagesblick/geb.kal, or ~/.config/tagesblick/geb.kal when
// that variable is unset, empty or not an absolute path; nothing without an
// absolute HOME to stand in for it.
std::optional<std::string> PerUserListPath(const ListPlaceEnvironment& environment);

// The path to read: `fileOption` when given; otherwise geb.kal in the current
// folder, unless `isMissing` says it does not exist and the user's own list
// does. With neither, geb.kal, so that opening it reports the missing file
// as ever.
std::string ListFilePlace(const std::optional<std::string>& fileOption, const ListPlaceEnvironment& environment,
                          const std::function<bool(const std::string&)>& isMissing);

// The list that --vcard brings contacts into: the one ListFilePlace names
// where it exists; where none exists yet, the place for a new one, which is
// `fileOption` when given and else the user's own list.
std::string ListFileToWrite(const std::optional<std::string>& fileOption, const ListPlaceEnvironment& environment,
                            const std::function<bool(const std::string&)>& isMissing);

// The lines for standard error (without "tagesblick: ") that tell a user
// with no list anywhere where one was looked for and how to start it.
std::vector<std::string> MissingListHint(const ListPlaceEnvironment& environment);

// Opens the list at `path` as ListFilePlace gave it, waiting up to
// `lockWait` for its lock: "-" is standard input.
ListFile OpenListInput(const std::string& path, std::chrono::milliseconds lockWait);

}  // namespace tagesblick
