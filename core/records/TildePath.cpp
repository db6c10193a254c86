#include "core/records/TildePath.h"
