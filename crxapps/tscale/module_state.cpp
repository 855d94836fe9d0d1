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
    const int n = LoadStringW(library, id, buffer, size);
    if (n <= 0)
        buffer[0] = L'\0';
    return n > 0 ? n : 0;
}
