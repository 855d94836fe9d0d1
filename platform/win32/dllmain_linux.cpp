// Compiled into each module: calls the module's DllMain with the module's own handle
// when the dynamic loader loads it, and again when it unloads it.
//
// A static object rather than a constructor function: its destructor is registered
// with this library's own exit list, so DLL_PROCESS_DETACH comes at dlclose and at
// process exit alike, before the destructors of statics made before it.
#include <dlfcn.h>

#include "platform/win32/win32.h"

namespace {

// The base address of the shared object that holds this code: the module's handle, as
// a Windows module handle is its base address.
HMODULE ownHandle()
{
    static const char anchor = 0;
    Dl_info info{};
    if (!dladdr(&anchor, &info))
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

class ProcessAttachment {
public:
    ProcessAttachment() : m_handle(ownHandle()) { DllMain(m_handle, DLL_PROCESS_ATTACH, nullptr); }
    ~ProcessAttachment() { DllMain(m_handle, DLL_PROCESS_DETACH, nullptr); }
    ProcessAttachment(const ProcessAttachment&) = delete;
    ProcessAttachment& operator=(const ProcessAttachment&) = delete;

private:
    HMODULE m_handle;
};

const ProcessAttachment g_attachment;

}  // namespace
