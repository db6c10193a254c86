#include "core/records/ServerSnapshot.h"
