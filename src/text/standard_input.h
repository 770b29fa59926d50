// How the program names standard input: "-" where a file's path may stand,
// "Standardeingabe" in its messages.
#pragma once

#include <string>
#include <string_view>

namespace tagesblick {

inline constexpr std::string_view kStandardInputPath = "-";
inline constexpr std::string_view kStandardInputName = "Standardeingabe";

// How messages name the file at `path`: "Standardeingabe" for "-".
inline std::string InputName(std::string_view path) {
  return std::string(path == kStandardInputPath ? kStandardInputName : path);
}

}  // namespace tagesblick
