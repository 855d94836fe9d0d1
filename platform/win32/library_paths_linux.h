// Paths of the Windows layer on Linux: wide names to file-system paths and back, where a
// bare library name is looked for, and the path of a loaded object.
//
// Errors: each answers false or an empty string when it cannot say.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace qvwin::detail {

// A wide file name as the UTF-8 path the file system takes; a bare name (no '/') is
// looked for in the program's folder only, never in the current folder.
bool libraryPath(LPCWSTR fileName, std::string& path);
// The running program's full path.
std::string programPath();
// The full path of the loaded object whose base address is `base`; empty when no
// loaded object starts there.
std::string loadedObjectPath(const void* base);

}  // namespace qvwin::detail
