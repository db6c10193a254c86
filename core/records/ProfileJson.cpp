#include "core/records/ProfileJson.h"
