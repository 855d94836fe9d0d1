// Where a module named at LOAD or --load is looked for.
#pragma once

#include <string>

namespace qvsim {

// A path (anything with a folder in it, "./name" for the current folder) as given; a
// bare name beside the qvhost program only, never in the current folder, so that a
// file planted where the user happens to be is not loaded by its bare name.
std::string resolveModulePath(const std::string& name);
// The folder of the running program.
std::string programFolder();
bool fileExists(const std::string& path);

}  // namespace qvsim
