#include "console/code_page_437.h"
