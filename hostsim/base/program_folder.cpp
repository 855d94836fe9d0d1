// The running program's folder, from the system: /proc/self/exe on Linux, the module
// file name of the process on Windows.
#include "hostsim/base/program_folder.h"

#include "hostsim/base/utf8.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace qvsim {

std::filesystem::path executableFolder()
{
#if defined(_WIN32)
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
#else
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size() - 1)  // nothing, or cut short
        return {};
    path.resize(static_cast<std::size_t>(n));
#endif
    return std::filesystem::path(path).parent_path();
}

std::string utf8Path(const std::filesystem::path& path)
{
#if defined(_WIN32)
    return toUtf8(path.wstring());  // lenient: a lone surrogate does not throw
#else
    return path.string();
#endif
}

}  // namespace qvsim
