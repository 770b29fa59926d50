#include "console/print_coloured.h"
