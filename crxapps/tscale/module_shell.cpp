// The module shell: the load and unload handlers, the resource library and the
// command table.
#include <cwchar>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "crxapps/tscale/dwg_data.h"
#include "crxapps/tscale/module_state.h"
#include "crxapps/tscale/res/resource.h"
#include "host/qved.h"
#include "host/qvrx.h"

namespace {

HINSTANCE g_resources = nullptr;
AppData* g_appData = nullptr;

const wchar_t* const kCommandGroup = L"QVHX_Tscale";

struct CommandRow {
    const wchar_t* globalName;
    QvRxFunctionPtr function;
    unsigned localNameId;
};

const CommandRow kCommands[] = {
    {L"SCALETEXT", cmdScaleText, IDS_CMD_SCALETEXT},
    {L"JUSTIFYTEXT", cmdJustifyText, IDS_CMD_JUSTIFYTEXT},
    {nullptr, nullptr, 0},
};

// Room for the path, counted as the system counts it.
constexpr DWORD kPathBufferSize = 1024;
// The suffix that stands in place of the module's ".crx".
constexpr wchar_t kResourceSuffix[] = L"Res.dll";

template <class T>
T* registryEntry(const wchar_t* key, QvRxClass* cls)
{
    QvRxDictionary* registry = qvrxSysRegistry();
    QvRxObject* entry = registry ? registry->at(key) : nullptr;
    if (!entry || !entry->isA() || !entry->isA()->isDerivedFrom(cls))
        return nullptr;
    return static_cast<T*>(entry);
}

QvEdCommandStack* commandStack()
{
    return registryEntry<QvEdCommandStack>(QVED_COMMAND_STACK, QvEdCommandStack::desc());
}

}  // namespace

HINSTANCE resourceLibrary() { return g_resources; }
void setResourceLibraryForTests(HINSTANCE library) { g_resources = library; }
AppData* appData() { return g_appData; }

// The resource library is the module's path with "Res.dll" in place of its last four
// characters, loaded by that full path as data: a bare name would let the system's
// search order pick up a planted file from the current folder, and loading as data
// keeps any code in the file from running.
HINSTANCE loadResourceLibrary()
{
    wchar_t path[kPathBufferSize + 4] = {};
    const DWORD n = GetModuleFileNameW(moduleHandle(), path, kPathBufferSize);
    const std::size_t suffixSize = sizeof(kResourceSuffix) / sizeof(wchar_t);  // with terminator
    // The suffix goes where the last four characters were; a path that is too short
    // or that left no room for it (it filled the buffer) loads nothing.
    if (n < 4 || n - 4 + suffixSize > kPathBufferSize)
        return nullptr;
    std::wmemcpy(path + (n - 4), kResourceSuffix, suffixSize);
    return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

bool initApplication(void* applicationHandle)
{
    if (g_appData)
        return true;

    g_resources = loadResourceLibrary();
    if (!g_resources) {
        reportError(L"Could not load resource dll\n");
        return false;
    }

    if (QvRxDynamicLinker* linker =
            registryEntry<QvRxDynamicLinker>(QVRX_DYNAMIC_LINKER, QvRxDynamicLinker::desc()))
        linker->unlockApplication(applicationHandle);

    qvrxRegisterAppMDIAware(applicationHandle);

    for (const CommandRow* row = kCommands; row->globalName; ++row) {
        QvEdCommandStack* stack = commandStack();
        constexpr int kNameSize = 256;
        wchar_t* localName = new wchar_t[kNameSize];
        loadResString(row->localNameId, localName, kNameSize);
        if (stack)
            stack->addCommand(kCommandGroup, row->globalName, localName, QvEdCommandFlags::kUsePickSet,
                              row->function, nullptr, -1, nullptr, nullptr);
        delete[] localName;  // the stack keeps its own copy
        qvedSetFunHelp(row->globalName, L"", row->globalName, 0);
    }

    g_appData = new AppData;
    return true;
}

void unloadApplication()
{
    if (!g_appData)
        return;
    delete g_appData;
    g_appData = nullptr;
    if (QvEdCommandStack* stack = commandStack())
        stack->removeGroup(kCommandGroup);
    if (g_resources)
        FreeLibrary(g_resources);
}
