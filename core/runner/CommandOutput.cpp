#include "core/runner/CommandOutput.h"
