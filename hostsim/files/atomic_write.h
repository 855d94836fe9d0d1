// Replacing a file's contents atomically: the old file stays until the new one is whole on disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qvsim {

// Replaces the file at `path` with `data`: through symbolic links, the file they end at.
// Written to a temporary file beside it, flushed to disk and renamed onto it, keeping
// an existing file's permissions and, where the process may, its owner. Refused before
// anything is written: a target that is no regular file (a folder, FIFO, device), and
// a file the user may not write or that is read-only. The temporary file is removed
// on every failure and when SIGINT, SIGTERM or SIGHUP ends the program mid-save.
// Errors: false with the reason (naming `path`); the old file is unchanged then.
bool writeFileAtomically(const std::string& path, std::string_view data, std::string& error);

// The same for contents made as they are written: `produce` hands each piece to the
// writer it is given, which answers false once the disk has refused one. `produce`
// answers false when a write failed or when it gives up itself (with `error` set);
// either way the old file is kept.
using PieceWriter = std::function<bool(std::string_view piece)>;
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(const PieceWriter& write, std::string& error)>& produce,
                         std::string& error);

}  // namespace qvsim
