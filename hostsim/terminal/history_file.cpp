// The history file's place in the user's state folder.
#include "hostsim/terminal/history_file.h"

#include <cstdlib>

#include "hostsim/base/user_state.h"

namespace qvsim {

std::string historyFilePath(const char* xdgStateHome, const char* home)
{
    const std::string folder = userStateFolder(xdgStateHome, home);
    return folder.empty() ? folder : folder + "/history";
}

std::string historyFilePath() { return historyFilePath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

}  // namespace qvsim
