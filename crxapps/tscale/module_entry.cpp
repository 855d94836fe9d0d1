// The module's exported entry points: the host loader's version query, the load and
// unload messages, and the operating system's DllMain.
#include <cstdint>

#include "crxapps/tscale/module_state.h"

#if defined(_WIN32)
#  define QVTSCALE_EXPORT extern "C" __declspec(dllexport)
#else
#  define QVTSCALE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// The host interface's major version in the upper 16 bits.
constexpr std::uint32_t kApiVersionAnswer = 21u << 16;
}

QVTSCALE_EXPORT std::uint32_t qvrxGetApiVersion(std::uint32_t value)
{
    static bool answered = false;
    static std::uint32_t handshake = 0;
    if (!answered) {
        answered = true;
        handshake = kApiVersionAnswer | (value & 0xFFFFu);
        return kApiVersionAnswer;
    }
    return handshake;
}

QVTSCALE_EXPORT std::int32_t qvrxEntryPoint(std::int32_t message, void* applicationHandle)
{
    switch (message) {
    case 1:  // load
        return initApplication(applicationHandle) ? 0 : 3;
    case 2:  // unload
        unloadApplication();
        return 0;
    default:
        return 0;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        setModuleHandle(instance);
    return TRUE;
}
