// --vcard: the birthdays and anniversaries of vCard files brought into the
// list, which is written only through the safe rewrite.
#pragma once

#include <string>

#include "driver/command_line.h"

namespace tagesblick {

// The per-user list: $XDG_CONFIG_HOME/tagesblick/geb.kal, or
// ~/.config/tagesblick/geb.kal when XDG_CONFIG_HOME is unset, empty or not
// absolute; empty when neither gives a place.
std::string PerUserListPath(const char* xdgConfigHome, const char* home);

// Runs the import; the summary and any failure go to standard error, with
// `--datei -` the merged list to standard output. Returns the exit status.
int RunImportMode(const Invocation& invocation);

}  // namespace tagesblick
