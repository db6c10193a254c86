#include "ReraziDevara/Model/OstrelModel.h"
