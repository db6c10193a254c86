#include "core/ssh/OstrelPaths.h"
