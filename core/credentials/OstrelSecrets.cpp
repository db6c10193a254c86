#include "core/credentials/OstrelSecrets.h"
