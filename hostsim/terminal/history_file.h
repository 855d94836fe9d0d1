// Where the terminal keeps its history of typed lines: the user's state folder,
// $XDG_STATE_HOME/qvhost/history or ~/.local/state/qvhost/history.
// Errors: an empty path when there is no usable folder (no history is kept then).
#pragma once

#include <string>

namespace qvsim {

// The history file for these environment values (either may be null). A relative
// XDG_STATE_HOME is ignored, as the base-directory rules say.
std::string historyFilePath(const char* xdgStateHome, const char* home);
// The same for this process's environment.
std::string historyFilePath();

}  // namespace qvsim
