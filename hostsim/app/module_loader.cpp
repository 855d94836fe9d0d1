// Loading and unloading modules the way a real host does: version check, load message,
// unload message, and the lock a module must lift before it may be unloaded.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <system_error>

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

// Answers null with `error` filled in when the library cannot be opened. Outside Windows the file
// is looked for first, because dlopen searches the system's library folders for a name without a
// slash and could open some other library.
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
    // RTLD_NOW resolves every function the module needs here, so a missing one fails the load and
    // not a later command. RTLD_LOCAL keeps its exports out of the lookup for other modules, which
    // all export the same two entry names.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror may answer null, and building a string from null is undefined, hence the
        // fallback text.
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
    // Tells a real report from the cleared state, as an error of 0 proves nothing.
    bool noted = false;
    std::wstring path;
    std::uint32_t error = 0;
};

// One record shared by load(), which clears it before a module initialises, and
// qvrxNoteLibraryNotLoaded(), which fills it. A later report replaces an earlier one.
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

// Both slashes separate on every platform, so "a/b\c" gives "c"; a path ending in a slash gives an
// empty name.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the system takes as a file name, checked before the system sees it: the dynamic
// loader builds its search paths on its stack, so a name of megabytes overflowed it,
// and a null character would cut the name short to another file's.
constexpr std::size_t kMaxPathBytes = 4096, kMaxComponentBytes = 255;

bool usableModulePath(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "no module name given";
        return false;
    }
    if (path.size() > kMaxPathBytes) {
        error = "the module name is " + std::to_string(path.size()) + " bytes long; at most " +
                std::to_string(kMaxPathBytes) + " are taken";
        return false;
    }
    std::size_t component = 0;
    for (char ch : path) {
        // Bytes of UTF-8 letters are negative where char is signed and would pass for control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            error = "the module name holds a control character";
            return false;
        }
        // Counts the bytes since the last slash: "ab/c" runs 1, 2, 0, 1. The 256th byte of one
        // part is refused.
        component = c == '/' || c == '\\' ? 0 : component + 1;
        if (component > kMaxComponentBytes) {
            error = "a part of the module name is longer than " + std::to_string(kMaxComponentBytes) + " bytes";
            return false;
        }
    }
    return true;
}

// On Windows a narrow string would be read in the system's code page, so UTF-8 is widened first.
std::filesystem::path filePath(const std::string& utf8)
{
#if defined(_WIN32)
    return std::filesystem::path(fromUtf8(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

// Sees through links and differing spellings of a path. A file that cannot be examined counts as
// different and throws nothing, which leaves it to openLibrary() to give the reason.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(filePath(a), filePath(b), ec) && !ec;
}

}  // namespace

// The handle is compared with the addresses of the loaded modules and never followed, so a null or
// outdated one just answers false. The method can be const because the list's pointers are const
// but the modules behind them are not.
bool ModuleLoader::unlockApplication(void* appId) const
{
    for (const auto& m : m_modules)
        if (m.get() == appId) {
            m->locked = false;
            return true;
        }
    return false;
}

// A module starts out locked, so this matters only after unlockApplication().
bool ModuleLoader::lockApplication(void* appId) const
{
    for (const auto& m : m_modules)
        if (m.get() == appId) {
            m->locked = true;
            return true;
        }
    return false;
}

// False also covers a null name and a module that is not loaded, so it does not prove that an
// unload would succeed.
bool ModuleLoader::isApplicationLocked(const wchar_t* moduleName) const
{
    if (!moduleName)
        return false;
    const LoadedModule* m = find(toUtf8(moduleName));
    return m && m->locked;
}

// An exact path or file name wins over all modules before the last component alone is tried; then
// "x/a" also finds a module loaded from "y/a". Case counts. The pointer stays good while other
// modules come and go, since the list holds pointers, until this module itself is unloaded.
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
    if (!usableModulePath(path, error))
        return false;
    // One module of a name: its commands and its UNLOAD name would clash with the other's.
    for (const auto& m : m_modules)
        if (m->path == path || m->fileName == lastComponent(path) || sameFile(m->path, path)) {
            error = lastComponent(path) + " is already loaded (from " + m->path + ")";
            return false;
        }
    // From here on, every way out that fails must close the library again.
    void* library = openLibrary(path, error);
    if (!library)
        return false;
    // The same file under another name (a link) answers the library already open.
    for (const auto& m : m_modules)
        if (m->library == library) {
            // The system counts how often a library is opened. This close takes back only the
            // second opening, and the loaded module stays mapped.
            closeLibrary(library);
            error = lastComponent(path) + " is already loaded (from " + m->path + ")";
            return false;
        }

    auto version = reinterpret_cast<QvRxApiVersionFn>(findSymbol(library, "qvrxGetApiVersion"));
    auto entry = reinterpret_cast<QvRxEntryPointFn>(findSymbol(library, "qvrxEntryPoint"));
    if (!version || !entry) {
        closeLibrary(library);
        error = lastComponent(path) + " is not a module: it exports no " +
                (version ? "qvrxEntryPoint" : "qvrxGetApiVersion");
        return false;
    }
    // The major version sits in the upper 16 bits: for major 21, an answer of 0x00150003 shifts
    // down to 21 and passes, whatever its lower half. This is settled before the entry point is
    // called, so no module of another interface gets to initialise.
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
    // The address outlives the move into the list, as only ownership moves. The module must be
    // listed before its entry point runs, or an unlockApplication() call made while initialising
    // would not find the handle.
    LoadedModule* raw = module.get();
    m_modules.push_back(std::move(module));

    // Cleared so that a report left by an earlier module is not blamed on this one.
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
    // A bare file name is enough, and so is another path with the same last component.
    LoadedModule* m = find(nameOrPath);
    if (!m) {
        error = nameOrPath + " is not loaded";
        return false;
    }
    if (m->locked) {
        error = m->fileName + " is locked and cannot be unloaded";
        return false;
    }
    // Sent while the library is still mapped and the handle still valid, so the module can clean
    // up after itself. The answer is not looked at: the unload goes on. The loader removes no
    // commands here.
    m->entryPoint(QvRx::kUnloadAppMsg, m);
    // Copied out first, because erasing the entry destroys `m`. The library goes last, once
    // nothing in the list refers to it.
    void* library = m->library;
    std::erase_if(m_modules, [m](const auto& p) { return p.get() == m; });
    closeLibrary(library);
    return true;
}

void ModuleLoader::unloadAll()
{
    // The paths are gathered first because unload() erases from the list being walked.
    std::vector<std::string> names;
    for (const auto& m : m_modules)
        if (!m->locked)
            names.push_back(m->path);
    std::string ignored;
    // Last loaded goes first: a, b, c are unloaded as c, b, a. A refusal is dropped so that the
    // rest still get their turn.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        unload(*it, ignored);
}

}  // namespace qvsim

// Records a failed library for the load in progress; load() adds it to its message only when the
// module then refuses to initialise. A null path is shown as "?".
void qvrxNoteLibraryNotLoaded(const wchar_t* path, std::uint32_t error)
{
    qvsim::LibraryNotLoaded& last = qvsim::libraryNotLoaded();
    last.noted = true;
    last.error = error;
    // A name of any length is kept only as far as a path can reach.
    last.path = path ? std::wstring(path, std::min<std::size_t>(std::wcslen(path), 4096)) : std::wstring(L"?");
}
