#include "driver/listing.h"
