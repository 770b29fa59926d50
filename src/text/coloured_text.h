// Coloured text: visible characters with colour sequences between them
// (escape, one passed-over character, codes separated by ";", "m"). The
// pieces of a listed line are written as such text and rendered by the
// console.
#pragma once

#include <string>

namespace tagesblick {

using ColouredText = std::string;

}  // namespace tagesblick
