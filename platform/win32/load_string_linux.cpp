// LoadStringW on Linux: a string of a resource library's table, cut to the buffer.
#include "platform/win32/loaded_libraries_linux.h"

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = L'\0';
    std::wstring text;
    bool found = false;
    // Ids are 16-bit, as in a Windows string table: a larger one names no string.
    if (id > 0xFFFF || !qvwin::detail::findResourceString(instance, static_cast<std::uint16_t>(id), text, found)) {
        SetLastError(id > 0xFFFF ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const std::size_t n = text.size() < static_cast<std::size_t>(size) ? text.size() : static_cast<std::size_t>(size) - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}
