#include "driver/platform.h"

namespace tagesblick {
int TagesblickMain(int, char**) { return 0; }  // replaced by the real entry point
}
