/*
 * Passes the command line to TagesblickMain, whose result becomes the exit status.
 */
#include "driver/dispatch.h"

int main(int argc, char** argv) { return tagesblick::TagesblickMain(argc, argv); }
