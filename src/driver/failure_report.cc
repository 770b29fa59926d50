#include "driver/failure_report.h"
