#include "core/ssh/OstrelSSH.h"
