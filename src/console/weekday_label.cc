#include "console/weekday_label.h"
