#include "ReraziDevara/App/ReraziDevaraEntry.h"

#include <cstdio>

int runWindowed(int, char**)
{
    std::fputs("The window is not built yet; only --askpass works.\n", stderr);
    return 1;
}
