#include "core/runner/Errors.h"
