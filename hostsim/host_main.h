// The qvhost program's entry point. It lives in the host library, so that the program
// and every module it loads share the one host the library holds.
#pragma once

#include "host/qvhx_export.h"

// Runs qvhost with the program's arguments; answers its exit code.
extern "C" QVHX_API int qvhxRunHost(int argc, char** argv);
