// The exit statuses of the program.
#pragma once

namespace tagesblick {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // after a failure report or an output error
inline constexpr int kExitUsage = 2;    // a wrong option or date on the command line
// The days were listed, but a --kontakte path could not be read whole.
inline constexpr int kExitSourceFailed = 1;

}  // namespace tagesblick
