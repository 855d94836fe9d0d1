// A test library built with the module's DllMain layer: it records what its DllMain was
// given and reads its own path through its own copy of the Windows layer.
#include "platform/win32/win32.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
HMODULE g_attached = nullptr;
int g_attachCount = 0;
void (*g_onDetach)(HMODULE, void*) = nullptr;
void* g_context = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_attached = instance;
        ++g_attachCount;
    } else if (reason == DLL_PROCESS_DETACH && g_onDetach) {
        g_onDetach(instance, g_context);
    }
    return TRUE;
}

PROBE_EXPORT HMODULE probeAttachedHandle() { return g_attached; }
PROBE_EXPORT int probeAttachCount() { return g_attachCount; }
PROBE_EXPORT DWORD probeOwnFileName(wchar_t* buffer, DWORD size) { return GetModuleFileNameW(g_attached, buffer, size); }
PROBE_EXPORT void probeOnDetach(void (*hook)(HMODULE, void*), void* context)
{
    g_onDetach = hook;
    g_context = context;
}
