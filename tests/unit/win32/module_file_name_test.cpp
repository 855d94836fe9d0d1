// Module handles and paths: DllMain gets its own library's handle at load, that handle
// answers the library's full path, null answers the program's, and unload detaches.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProbeA = WIN32_PROBE_A;
const fs::path kProbeB = WIN32_PROBE_B;

// The probe's exported calls, looked up in a library loaded already.
struct Probe {
    HMODULE (*attachedHandle)() = nullptr;
    int (*attachCount)() = nullptr;
    DWORD (*ownFileName)(wchar_t*, DWORD) = nullptr;
    void (*onDetach)(void (*)(HMODULE, void*), void*) = nullptr;

    explicit Probe(const fs::path& path)
    {
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            return;
        attachedHandle = reinterpret_cast<decltype(attachedHandle)>(dlsym(h, "probeAttachedHandle"));
        attachCount = reinterpret_cast<decltype(attachCount)>(dlsym(h, "probeAttachCount"));
        ownFileName = reinterpret_cast<decltype(ownFileName)>(dlsym(h, "probeOwnFileName"));
        onDetach = reinterpret_cast<decltype(onDetach)>(dlsym(h, "probeOnDetach"));
        dlclose(h);  // our LoadLibraryW keeps it loaded
    }
    bool ok() const { return attachedHandle && attachCount && ownFileName && onDetach; }
};

struct Detaches {
    HMODULE handle = nullptr;
    int count = 0;
};

void recordDetach(HMODULE handle, void* context)
{
    auto* d = static_cast<Detaches*>(context);
    d->handle = handle;
    ++d->count;
}

std::wstring fileNameOf(HMODULE module)
{
    wchar_t buffer[4096];
    const DWORD n = GetModuleFileNameW(module, buffer, 4096);
    return std::wstring(buffer, n);
}

}  // namespace

TEST(ModuleFileName, DllMainGetsTheLibrarysOwnHandle)
{
    HMODULE a = LoadLibraryW(kProbeA.wstring().c_str());
    HMODULE b = LoadLibraryW(kProbeB.wstring().c_str());
    ASSERT_NE(a, nullptr) << kProbeA;
    ASSERT_NE(b, nullptr) << kProbeB;
    const Probe probeA(kProbeA), probeB(kProbeB);
    ASSERT_TRUE(probeA.ok() && probeB.ok());

    EXPECT_NE(a, b);
    EXPECT_EQ(probeA.attachedHandle(), a) << "DllMain was given the handle LoadLibraryW answers";
    EXPECT_EQ(probeB.attachedHandle(), b);
    EXPECT_EQ(probeA.attachCount(), 1);

    EXPECT_EQ(fileNameOf(a), kProbeA.wstring());
    EXPECT_EQ(fileNameOf(b), kProbeB.wstring());
    wchar_t own[4096];
    const DWORD n = probeA.ownFileName(own, 4096);
    EXPECT_EQ(std::wstring(own, n), kProbeA.wstring()) << "the library's own copy of the layer agrees";

    // A second load is the same library: same handle, no second attach, and it stays
    // until the last load is freed, which detaches it with the same handle.
    EXPECT_EQ(LoadLibraryW(kProbeA.wstring().c_str()), a);
    EXPECT_EQ(probeA.attachCount(), 1);
    Detaches detaches;
    probeA.onDetach(recordDetach, &detaches);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(detaches.count, 0) << "still loaded once";
    EXPECT_EQ(probeA.attachCount(), 1);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(detaches.count, 1);
    EXPECT_EQ(detaches.handle, a);
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
}

TEST(ModuleFileName, ProgramAndUnknownHandles)
{
    const std::wstring program = fs::read_symlink("/proc/self/exe").wstring();
    EXPECT_EQ(fileNameOf(nullptr), program);
    int local = 0;
    EXPECT_EQ(fileNameOf(reinterpret_cast<HMODULE>(&local)), L"") << "not a module's base";
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(fileNameOf(reinterpret_cast<HMODULE>(reinterpret_cast<char*>(&fileNameOf) + 1)), L"");
}

// Windows's cut: size - 1 characters, terminated, and the size answered.
TEST(ModuleFileName, CutToTheBuffer)
{
    HMODULE a = LoadLibraryW(kProbeA.wstring().c_str());
    ASSERT_NE(a, nullptr);
    const std::wstring path = kProbeA.wstring();
    const DWORD length = static_cast<DWORD>(path.size());
    struct Cut {
        DWORD size;
        DWORD answer;
        std::wstring text;
        DWORD error;
    };
    const Cut cuts[] = {
        {1, 1, L"", ERROR_INSUFFICIENT_BUFFER},
        {5, 5, path.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
        {length, length, path.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
        {length + 1, length, path, ERROR_SUCCESS},
    };
    for (const Cut& c : cuts) {
        std::wstring buffer(length + 8, L'#');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetModuleFileNameW(a, buffer.data(), c.size), c.answer) << "size " << c.size;
        EXPECT_EQ(std::wstring(buffer.c_str()), c.text) << "size " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << "size " << c.size;
        EXPECT_EQ(buffer[c.size], L'#') << "size " << c.size << " wrote past the buffer";
    }
    wchar_t untouched = L'#';
    EXPECT_EQ(GetModuleFileNameW(a, &untouched, 0), 0u);
    EXPECT_EQ(untouched, L'#');
    FreeLibrary(a);
}

// A library loaded by a relative path still answers its full path after the current
// folder changed; a bare name is found beside the program.
TEST(ModuleFileName, RelativeAndBareNames)
{
    const fs::path before = fs::current_path();
    fs::current_path(kProbeA.parent_path());
    HMODULE relative = LoadLibraryW((L"./" + kProbeA.filename().wstring()).c_str());
    fs::current_path("/");
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(fileNameOf(relative), kProbeA.wstring());

    HMODULE bare = LoadLibraryW(kProbeB.filename().wstring().c_str());
    fs::current_path(before);
    ASSERT_NE(bare, nullptr) << "the probes sit beside the test program";
    EXPECT_EQ(fileNameOf(bare), kProbeB.wstring());
    FreeLibrary(relative);
    FreeLibrary(bare);
    EXPECT_EQ(LoadLibraryW(L"no_such_library.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}
