#include "core/credentials/Askpass.h"
