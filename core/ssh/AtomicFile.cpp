#include "core/ssh/AtomicFile.h"
