#include "driver/window_start.h"
