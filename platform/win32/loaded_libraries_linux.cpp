// LoadLibraryW, LoadLibraryExW and FreeLibrary on Linux: shared libraries through the
// dynamic loader, resource libraries read as data into a string table.
#include "platform/win32/loaded_libraries_linux.h"

#include <dlfcn.h>
#include <link.h>

#include <fstream>
#include <map>
#include <new>
#include <memory>
#include <mutex>

#include "platform/win32/library_paths_linux.h"
#include "platform/win32/resource_file.h"

namespace qvwin::detail {

namespace {

struct ResourceLibrary {
    std::map<std::uint16_t, std::wstring> strings;
};

struct CodeLibrary {
    void* loaderHandle = nullptr;
    int loads = 0;
};

// Resource handles carry this tag in their low bits, as Windows tags data-file
// mappings, so they never equal a code library's (page-aligned) base address.
constexpr std::uintptr_t kResourceTag = 2;

struct Libraries {
    std::mutex lock;
    std::map<std::uintptr_t, std::unique_ptr<ResourceLibrary>> resources;
    std::map<std::uintptr_t, CodeLibrary> code;
};

// Never destroyed: a library's DllMain may free libraries while the process exits. It
// lives in static storage, not on the heap, so that a module unloaded with nothing
// left open leaves no allocation behind once its image is gone.
Libraries& libraries()
{
    alignas(Libraries) static unsigned char storage[sizeof(Libraries)];
    static Libraries* all = new (storage) Libraries;
    return *all;
}

enum class ReadResult { Ok, Missing, TooLarge };

ReadResult readFile(const std::string& path, std::string& bytes, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Missing;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return ReadResult::Missing;  // a folder, or nothing that can be read
    if (static_cast<std::uintmax_t>(size) > limit)
        return ReadResult::TooLarge;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    return in ? ReadResult::Ok : ReadResult::Missing;
}

HMODULE fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

HMODULE loadResourceLibrary(const std::string& path)
{
    std::string bytes;
    switch (readFile(path, bytes, kStringTableMaxBytes)) {
    case ReadResult::Missing:
        return fail(ERROR_MOD_NOT_FOUND);
    case ReadResult::TooLarge:
        return fail(ERROR_BAD_EXE_FORMAT);
    case ReadResult::Ok:
        break;
    }
    auto library = std::make_unique<ResourceLibrary>();
    if (!decodeStringTable(bytes, library->strings))
        return fail(ERROR_BAD_EXE_FORMAT);
    const auto handle = reinterpret_cast<std::uintptr_t>(library.get()) | kResourceTag;
    Libraries& all = libraries();
    const std::lock_guard guard(all.lock);
    all.resources.emplace(handle, std::move(library));
    return reinterpret_cast<HMODULE>(handle);
}

// The base address of the object behind a loader handle: what DllMain was given.
std::uintptr_t baseAddress(void* loaderHandle)
{
    link_map* map = nullptr;
    Dl_info info{};
    if (dlinfo(loaderHandle, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(map->l_ld, &info))
        return 0;
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

HMODULE loadCodeLibrary(const std::string& path)
{
    // A resource library loaded plainly is still only data.
    std::string head;
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        return fail(ERROR_MOD_NOT_FOUND);
    head.resize(kStringTableMagic.size());
    probe.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(probe.gcount()));
    probe.close();
    if (looksLikeStringTable(head))
        return loadResourceLibrary(path);

    // Outside the lock: loading runs the library's DllMain, which may load libraries.
    void* loaderHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaderHandle)
        return fail(ERROR_BAD_EXE_FORMAT);
    const std::uintptr_t base = baseAddress(loaderHandle);
    if (!base) {
        dlclose(loaderHandle);
        return fail(ERROR_BAD_EXE_FORMAT);
    }
    Libraries& all = libraries();
    const std::lock_guard guard(all.lock);
    CodeLibrary& entry = all.code[base];
    entry.loaderHandle = loaderHandle;  // the loader answers the same handle for the same object
    ++entry.loads;
    return reinterpret_cast<HMODULE>(base);
}

constexpr DWORD kDataFlags = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                             LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

}  // namespace

bool findResourceString(HMODULE handle, std::uint16_t id, std::wstring& text, bool& found)
{
    Libraries& all = libraries();
    const std::lock_guard guard(all.lock);
    const auto library = all.resources.find(reinterpret_cast<std::uintptr_t>(handle));
    if (library == all.resources.end())
        return false;
    const auto entry = library->second->strings.find(id);
    found = entry != library->second->strings.end();
    text = found ? entry->second : std::wstring();
    return true;
}

}  // namespace qvwin::detail

using namespace qvwin::detail;

// The host's hook, bound when the host library is there (a module always runs in one).
__attribute__((weak, visibility("default"))) void qvrxNoteLibraryNotLoaded(const wchar_t* path, std::uint32_t error);

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags)
{
    std::string path;
    if (reserved || (flags & ~kDataFlags) != 0 || !libraryPath(fileName, path))
        return fail(ERROR_INVALID_PARAMETER);
    HMODULE loaded = (flags & kDataFlags) != 0 ? loadResourceLibrary(path) : loadCodeLibrary(path);
    // The system tells the host which file it could not load, as a loader's trace would:
    // the host names it if the module then fails. Absent outside a host (tests).
    if (!loaded && &qvrxNoteLibraryNotLoaded)
        qvrxNoteLibraryNotLoaded(fileName, GetLastError());
    return loaded;
}

BOOL FreeLibrary(HMODULE module)
{
    const auto handle = reinterpret_cast<std::uintptr_t>(module);
    Libraries& all = libraries();
    std::unique_ptr<ResourceLibrary> freedResources;
    void* loaderHandle = nullptr;
    {
        const std::lock_guard guard(all.lock);
        if (const auto r = all.resources.find(handle); r != all.resources.end()) {
            freedResources = std::move(r->second);
            all.resources.erase(r);
        } else if (const auto c = all.code.find(handle); c != all.code.end()) {
            loaderHandle = c->second.loaderHandle;
            if (--c->second.loads == 0)
                all.code.erase(c);
        } else {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Outside the lock: unloading runs the library's DllMain, which may free libraries.
    if (loaderHandle)
        dlclose(loaderHandle);
    return TRUE;
}
