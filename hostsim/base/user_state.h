// The user's state folder for qvhost ($XDG_STATE_HOME/qvhost, or ~/.local/state/qvhost),
// where the terminal's history and the copies of drawings a session could not ask about
// are kept, and the making of folders only the user may enter.
// Errors: an empty path when there is no usable folder; false when a folder cannot be made.
#pragma once

#include <string>

namespace qvsim {

// The folder for these environment values (either may be null). A relative
// XDG_STATE_HOME is ignored, as the base-directory rules say.
std::string userStateFolder(const char* xdgStateHome, const char* home);
// The same for this process's environment.
std::string userStateFolder();
// Makes the folders that hold `file` (only the user may enter the ones it makes).
bool makeParentFolders(const std::string& file);

}  // namespace qvsim
