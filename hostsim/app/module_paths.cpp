// Finding a module by the name typed at LOAD or given to --load.
#include "hostsim/app/module_paths.h"

#include <sys/stat.h>

#include "hostsim/base/console.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace qvsim {

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string programFolder()
{
#if !defined(_WIN32)
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
        buf[n] = '\0';
        std::string path(buf);
        const auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
#else
    // The program's own folder, never the current one: a bare module name must not
    // pick up a file planted where the user happens to be.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n > 0 && n < path.size()) {
        path.resize(n);
        const auto slash = path.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            return toUtf8(path.substr(0, slash));
    }
#endif
    return ".";
}

std::string resolveModulePath(const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos)
        return name;
    return programFolder() + "/" + name;
}

}  // namespace qvsim
