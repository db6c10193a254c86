#include "core/runner/ProcessRunner.h"
