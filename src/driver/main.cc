#include "driver/platform.h"

int main(int argc, char** argv) { return tagesblick::TagesblickMain(argc, argv); }
