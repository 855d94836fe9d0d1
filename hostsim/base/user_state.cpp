// The user's state folder and the folders made in it.
#include "hostsim/base/user_state.h"

#include <cerrno>
#include <cstdlib>

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

namespace qvsim {

std::string userStateFolder(const char* xdgStateHome, const char* home)
{
    if (xdgStateHome && xdgStateHome[0] == '/')
        return std::string(xdgStateHome) + "/qvhost";
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/qvhost";
    return {};
}

std::string userStateFolder() { return userStateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

bool makeParentFolders(const std::string& file)
{
#if !defined(_WIN32)
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
#else
    (void)file;
    return false;
#endif
}

}  // namespace qvsim
