// Replacing a file's contents atomically: the old file stays until the new one is whole on disk.
#pragma once

#include <string>
#include <string_view>

namespace qvsim {

// Writes beside `path`, flushes to disk, renames over `path` (keeping an existing
// file's permissions). Errors: false with the reason; `path` is unchanged then.
bool writeFileAtomically(const std::string& path, std::string_view data, std::string& error);

}  // namespace qvsim
