// The Windows test programs' own folder and their scratch folders.
#include "windows_paths.h"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

namespace win32_test {

// Finds the running program's folder and scopes two changes to its surroundings, a scratch folder
// and the current folder, each undone by a destructor.
fs::path ownFolder()
{
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A return equal to the buffer size means the path was cut.
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    return fs::path(path).parent_path();
}

ScratchFolder::ScratchFolder(const std::wstring& name)
    : path(fs::temp_directory_path() / (L"qvwin_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name))
{
    // Process ids get reused, so an earlier run's leftovers go first.
    fs::remove_all(path);
    fs::create_directories(path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

CurrentFolder::CurrentFolder(const fs::path& folder) : before(fs::current_path()) { fs::current_path(folder); }

CurrentFolder::~CurrentFolder() { fs::current_path(before); }

}  // namespace win32_test
