// The module loaded the way the host loads it: the load/unload state table, the
// resource library found beside the module (and only there), commands registered and
// removed again.
#include <gtest/gtest.h>
#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <filesystem>
#include <string>

#include "hostsim/base/console.h"
#include "hostsim/app/registry.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QVHX_BIN_DIR;

// The module opened directly, so the test can send it any message.
struct RawModule {
    void* handle = nullptr;
    QvRxEntryPointFn entry = nullptr;
    QvRxApiVersionFn version = nullptr;

#if defined(_WIN32)
    explicit RawModule(const std::string& path)
    {
        handle = LoadLibraryW(fs::path(path).wstring().c_str());
        if (!handle)
            return;
        const auto symbol = [&](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
        };
        entry = reinterpret_cast<QvRxEntryPointFn>(symbol("qvrxEntryPoint"));
        version = reinterpret_cast<QvRxApiVersionFn>(symbol("qvrxGetApiVersion"));
    }
    ~RawModule()
    {
        if (handle)
            FreeLibrary(static_cast<HMODULE>(handle));
    }
    static std::string lastError() { return "error " + std::to_string(GetLastError()); }
#else
    explicit RawModule(const std::string& path)
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        entry = reinterpret_cast<QvRxEntryPointFn>(dlsym(handle, "qvrxEntryPoint"));
        version = reinterpret_cast<QvRxApiVersionFn>(dlsym(handle, "qvrxGetApiVersion"));
    }
    ~RawModule()
    {
        if (handle)
            dlclose(handle);
    }
    static std::string lastError() { return dlerror(); }
#endif
};

int commandsIn(const wchar_t* group)
{
    int n = 0;
    for (const auto& c : qvsim::commandStack().commands())
        n += c.group == group;
    return n;
}

class ModuleLoading : public qvtest::HostFixture {};

}  // namespace

TEST_F(ModuleLoading, StateTableThroughTheEntryPoint)
{
    RawModule m(kBin + "/qvTscale.crx");
    ASSERT_NE(m.handle, nullptr) << RawModule::lastError();
    ASSERT_NE(m.entry, nullptr);
    ASSERT_NE(m.version, nullptr);
    EXPECT_EQ(m.version(0x12345678u), 0x150000u) << "first answer carries major version 21";

    int marker = 0;
    void* app = &marker;
    // Not loaded: unload and unknown messages do nothing.
    EXPECT_EQ(m.entry(2, app), 0);
    EXPECT_EQ(m.entry(9, app), 0);
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 0);

    // Load registers both commands once.
    EXPECT_EQ(m.entry(1, app), 0);
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 2);
    const qvsim::RegisteredCommand* scale = qvsim::commandStack().find(L"_SCALETEXT");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->localName, L"SCALETEXT");
    EXPECT_EQ(scale->flags, 2);
    ASSERT_NE(qvsim::commandStack().find(L"justifytext"), nullptr);

    // A second load while loaded answers 0 and registers nothing twice.
    EXPECT_EQ(m.entry(1, app), 0);
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 2);
    EXPECT_EQ(m.entry(7, app), 0);

    // Unload removes the group; a second unload does nothing.
    EXPECT_EQ(m.entry(2, app), 0);
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 0);
    EXPECT_EQ(m.entry(2, app), 0);

    // Loading again registers the commands afresh.
    EXPECT_EQ(m.entry(1, app), 0);
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 2);
    EXPECT_EQ(m.entry(2, app), 0);
    expectNothingHeld();
}

TEST_F(ModuleLoading, HostLoaderUnlocksAndUnloads)
{
    std::string error;
    ASSERT_TRUE(qvsim::moduleLoader().load(kBin + "/qvTscale.crx", error)) << error;
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 2);
    EXPECT_FALSE(qvsim::moduleLoader().isApplicationLocked(L"qvTscale.crx"))
        << "the module unlocks itself through the dynamic linker";
    ASSERT_TRUE(qvsim::moduleLoader().unload("qvTscale.crx", error)) << error;
    EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 0);
}

// The resource library is looked for beside the module only: a file of that name in
// the current folder is not picked up.
TEST_F(ModuleLoading, ResourceLibraryOnlyBesideTheModule)
{
    const fs::path root = fs::temp_directory_path() / ("qvhx_spine_" + std::to_string(::getpid()));
    const fs::path moduleDir = root / "module";
    const fs::path plantedDir = root / "cwd";
    fs::create_directories(moduleDir);
    fs::create_directories(plantedDir);
    fs::copy_file(kBin + "/qvTscale.crx", moduleDir / "qvTscale.crx", fs::copy_options::overwrite_existing);
    fs::copy_file(kBin + "/qvTscaleRes.dll", plantedDir / "qvTscaleRes.dll", fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(plantedDir);

    std::wstring out;
    qvsim::setConsoleCapture(&out);
    {
        RawModule m((moduleDir / "qvTscale.crx").string());
        ASSERT_NE(m.entry, nullptr);
        int marker = 0;
        EXPECT_EQ(m.entry(1, &marker), 3) << "no resource library beside the module";
        EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 0);
        EXPECT_EQ(m.entry(2, &marker), 0);
    }
    EXPECT_EQ(out, L"\nError: crxapps/tklib/utility@72 Could not load resource dll\n\n");

    // With the library beside it, the copy loads.
    fs::copy_file(kBin + "/qvTscaleRes.dll", moduleDir / "qvTscaleRes.dll", fs::copy_options::overwrite_existing);
    {
        RawModule m((moduleDir / "qvTscale.crx").string());
        int marker = 0;
        EXPECT_EQ(m.entry(1, &marker), 0);
        EXPECT_EQ(commandsIn(L"QVHX_Tscale"), 2);
        EXPECT_EQ(m.entry(2, &marker), 0);
    }
    qvsim::setConsoleCapture(nullptr);
    fs::current_path(before);
    fs::remove_all(root);
}
