#include "entries/list_file.h"
