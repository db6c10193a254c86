#include "core/records/ServerProfile.h"
