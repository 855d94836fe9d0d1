// The user's state folder and the folders made in it.
#include "hostsim/base/user_state.h"

#include <cerrno>
#include <cstdlib>

#if !defined(_WIN32)
#  include <sys/stat.h>
#else
#  include <filesystem>
#  include <system_error>
#endif

namespace qvsim {

// Picks the state folder from the environment and makes the folders a file in it needs. Only
// absolute values count; an unusable first choice falls back to the home folder, and an empty
// string means neither served.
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
    // One mkdir makes one level, so the outermost comes first: "/a/b/f" makes "/a" and then
    // "/a/b", never "f". Starting at 1 skips the root's slash.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
#else
    // The user's own profile folders are the user's alone already.
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // An existing folder leaves this clear and counts as success.
    std::error_code ec;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    return !ec;
#endif
}

}  // namespace qvsim
