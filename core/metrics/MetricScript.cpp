#include "core/metrics/MetricScript.h"
