// Builds: module code that uses the host interface only (the probe's control case).
#include "host/qvdb.h"
#include "platform/win32/wformat.h"
#include "crxapps/tklib/justification.h"

int moduleUsesInterface() { return 0; }
