// The module-wide handles and the resource-string loader.
#include "crxapps/tscale/module_state.h"

namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE moduleHandle() { return g_module; }
void setModuleHandle(HINSTANCE handle) { g_module = handle; }

int loadResString(unsigned id, wchar_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = L'\0';
    HINSTANCE library = resourceLibrary();
    if (!library)
        return 0;
    int n = LoadStringW(library, id, buffer, size);
    if (n <= 0)
        buffer[0] = L'\0';
#if defined(_WIN32)
    // Windows cuts a string that does not fit at the buffer's end, even between the two
    // halves of a surrogate pair: a first half left at the cut goes too.
    if (n > 0 && n == size - 1 && buffer[n - 1] >= 0xD800 && buffer[n - 1] <= 0xDBFF)
        buffer[--n] = L'\0';
#endif
    return n > 0 ? n : 0;
}
