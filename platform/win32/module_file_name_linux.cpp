// GetModuleFileNameW on Linux: the full path of a loaded object or of the program.
#include "platform/win32/library_paths_linux.h"
#include "platform/win32/utf8.h"

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    buffer[0] = L'\0';
    const std::string path = module ? qvwin::detail::loadedObjectPath(module) : qvwin::detail::programPath();
    std::wstring wide;
    if (path.empty() || !qvwin::decodeUtf8(path, wide)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (wide.size() < size) {
        wide.copy(buffer, wide.size());
        buffer[wide.size()] = L'\0';
        return static_cast<DWORD>(wide.size());
    }
    // As Windows does: cut, terminated, and the full size answered.
    wide.copy(buffer, size - 1);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
