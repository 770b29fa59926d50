// The German text of each errno, the one table the program's messages take
// their reasons from.
#pragma once

#include <string>

namespace tagesblick {

// Why a system call failed, in German (UTF-8), lower case, to follow a name
// and a colon or to stand in parentheses: "kein Platz mehr auf dem Gerät"
// for ENOSPC. A number the table does not know is named in words, never
// shown bare.
std::string ErrnoText(int error);

}  // namespace tagesblick
