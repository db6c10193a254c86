#include "core/runner/TimedQueue.h"
