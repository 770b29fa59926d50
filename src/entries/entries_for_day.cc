#include "entries/entries_for_day.h"
