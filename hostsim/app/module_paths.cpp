// Finding a module by the name typed at LOAD or given to --load.
#include "hostsim/app/module_paths.h"

#include <filesystem>
#include <sys/stat.h>

#include "hostsim/base/program_folder.h"

namespace qvsim {

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string programFolder()
{
    const std::filesystem::path folder = executableFolder();
    return folder.empty() ? std::string(".") : utf8Path(folder);
}

std::string resolveModulePath(const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos)
        return name;
    return programFolder() + "/" + name;
}

}  // namespace qvsim
