// The entry point: the command line read, its mode chosen and run with the
// list's place, the date, the process's standard descriptors and the
// terminal handed in, and the failures no mode catches reported.
#pragma once

namespace tagesblick {

// Reads the arguments, runs, returns the exit status.
int TagesblickMain(int argc, char** argv);

}  // namespace tagesblick
