// The Linux side of the program: the clock, the terminal checks and the key
// wait. Nothing here is used by the listing logic itself.
#pragma once

#include <string>

#include "console/text_console.h"

namespace tagesblick {

// Today's local date as "MM-DD-YYYY".
std::string ClockDateText();

// The console for standard output, its mode chosen from isatty, TERM and
// NO_COLOR, and from --utf8 where the output is not a terminal.
TextConsole StandardOutputConsole(bool utf8Text);

// Both standard input and standard output are terminals.
bool IsInteractive();

// After a short pause, discards waiting key presses and waits for one key,
// unechoed, and reads the rest of that key (an escape sequence, a UTF-8
// character) and discards whatever else came with it, so that none of it
// reaches the shell; a lone Esc ends the wait after a short pause. The terminal's mode is restored afterwards, also
// when SIGINT, SIGTERM or SIGHUP ends the wait (the program then ends the line and exits with status 1).
void WaitForKey(bool restoreColours);

}  // namespace tagesblick
