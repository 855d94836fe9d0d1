// The folder of the running program: where qvhost looks for a module named without a
// path, and where the host looks first for the fonts it ships.
#pragma once

#include <filesystem>
#include <string>

namespace qvsim {

// The folder holding the running program's file (links resolved), never the current
// folder; empty when the system does not say.
std::filesystem::path executableFolder();

// A path as UTF-8, whatever the system's own encoding of it.
std::string utf8Path(const std::filesystem::path& path);

}  // namespace qvsim
