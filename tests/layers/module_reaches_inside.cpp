// Must not build: module code that reaches into the host's insides.
#include "hostsim/db/database.h"

int moduleReachesInside() { return 0; }
