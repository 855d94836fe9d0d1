// Loading and unloading modules the way a real host does: version check, load message,
// unload message, and the lock a module must lift before it may be unloaded.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "hostsim/base/console.h"
#include "hostsim/app/module_paths.h"
#include "hostsim/app/registry.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace qvsim {

namespace {

void* openLibrary(const std::string& path, std::string& error)
{
#if defined(_WIN32)
    const std::wstring wide = fromUtf8(path);
    HMODULE h = LoadLibraryW(wide.c_str());
    if (!h)
        error = fileExists(path) ? path + " is not a module (error " + std::to_string(GetLastError()) + ")"
                                 : "there is no file " + path;
    return reinterpret_cast<void*>(h);
#else
    if (!fileExists(path)) {
        error = "there is no file " + path;
        return nullptr;
    }
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        error = path + " is not a module: " + (why ? why : "the dynamic loader refused it");
    }
    return h;
#endif
}

void* findSymbol(void* library, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void closeLibrary(void* library)
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

// The last library the system could not load for a module, while one initialises.
struct LibraryNotLoaded {
    bool noted = false;
    std::wstring path;
    std::uint32_t error = 0;
};

LibraryNotLoaded& libraryNotLoaded()
{
    static LibraryNotLoaded last;
    return last;
}

std::string whyNotLoaded(std::uint32_t error)
{
    switch (error) {
    case 126: return "there is no such file";
    case 193: return "it is no library that can be loaded";
    default: return "system error " + std::to_string(error);
    }
}

std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ModuleLoader::unlockApplication(void* appId) const
{
    for (const auto& m : m_modules)
        if (m.get() == appId) {
            m->locked = false;
            return true;
        }
    return false;
}

bool ModuleLoader::lockApplication(void* appId) const
{
    for (const auto& m : m_modules)
        if (m.get() == appId) {
            m->locked = true;
            return true;
        }
    return false;
}

bool ModuleLoader::isApplicationLocked(const wchar_t* moduleName) const
{
    if (!moduleName)
        return false;
    const LoadedModule* m = find(toUtf8(moduleName));
    return m && m->locked;
}

LoadedModule* ModuleLoader::find(const std::string& nameOrPath) const
{
    for (const auto& m : m_modules)
        if (m->path == nameOrPath || m->fileName == nameOrPath)
            return m.get();
    const std::string name = lastComponent(nameOrPath);
    for (const auto& m : m_modules)
        if (m->fileName == name)
            return m.get();
    return nullptr;
}

bool ModuleLoader::load(const std::string& path, std::string& error)
{
    if (find(path) && find(path)->path == path) {
        error = lastComponent(path) + " is already loaded";
        return false;
    }
    void* library = openLibrary(path, error);
    if (!library)
        return false;

    auto version = reinterpret_cast<QvRxApiVersionFn>(findSymbol(library, "qvrxGetApiVersion"));
    auto entry = reinterpret_cast<QvRxEntryPointFn>(findSymbol(library, "qvrxEntryPoint"));
    if (!version || !entry) {
        closeLibrary(library);
        error = lastComponent(path) + " is not a module: it exports no " +
                (version ? "qvrxEntryPoint" : "qvrxGetApiVersion");
        return false;
    }
    const std::uint32_t answer = version(kQvhxApiMajorVersion << 16);
    if ((answer >> 16) != kQvhxApiMajorVersion) {
        closeLibrary(library);
        error = lastComponent(path) + " was built for interface version " +
                std::to_string(answer >> 16) + ", this host offers " +
                std::to_string(kQvhxApiMajorVersion);
        return false;
    }

    auto module = std::make_unique<LoadedModule>();
    module->path = path;
    module->fileName = lastComponent(path);
    module->library = library;
    module->entryPoint = entry;
    LoadedModule* raw = module.get();
    m_modules.push_back(std::move(module));

    libraryNotLoaded() = {};
    const std::int32_t result = entry(QvRx::kInitAppMsg, raw);
    if (result != QvRx::kRetOK) {
        // The module refused to load: it has registered nothing we must keep.
        std::erase_if(m_modules, [raw](const auto& m) { return m.get() == raw; });
        closeLibrary(library);
        error = lastComponent(path) + " failed to initialise (answer " + std::to_string(result) + ")";
        const LibraryNotLoaded& missing = libraryNotLoaded();
        if (missing.noted)
            error += "; it could not load " + toUtf8(missing.path) + ": " + whyNotLoaded(missing.error);
        return false;
    }
    return true;
}

bool ModuleLoader::unload(const std::string& nameOrPath, std::string& error)
{
    LoadedModule* m = find(nameOrPath);
    if (!m) {
        error = nameOrPath + " is not loaded";
        return false;
    }
    if (m->locked) {
        error = m->fileName + " is locked and cannot be unloaded";
        return false;
    }
    m->entryPoint(QvRx::kUnloadAppMsg, m);
    void* library = m->library;
    std::erase_if(m_modules, [m](const auto& p) { return p.get() == m; });
    closeLibrary(library);
    return true;
}

void ModuleLoader::unloadAll()
{
    std::vector<std::string> names;
    for (const auto& m : m_modules)
        if (!m->locked)
            names.push_back(m->path);
    std::string ignored;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        unload(*it, ignored);
}

}  // namespace qvsim

void qvrxNoteLibraryNotLoaded(const wchar_t* path, std::uint32_t error)
{
    qvsim::LibraryNotLoaded& last = qvsim::libraryNotLoaded();
    last.noted = true;
    last.error = error;
    // A name of any length is kept only as far as a path can reach.
    last.path = path ? std::wstring(path, std::min<std::size_t>(std::wcslen(path), 4096)) : std::wstring(L"?");
}
