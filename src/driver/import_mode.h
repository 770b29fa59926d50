// --vcard: the birthdays and anniversaries of vCard files brought into the
// list, which is written only through the safe rewrite.
#pragma once

#include <string>

#include "driver/command_line.h"

namespace tagesblick {

// Runs the import into the list at `listFilePath` (from ListFileToWrite),
// with years after `currentYear` left out; the summary and any failure go to
// standard error, with "-" the merged list to standard output. Returns the
// exit status.
int RunImportMode(const Invocation& invocation, const std::string& listFilePath, int currentYear);

}  // namespace tagesblick
