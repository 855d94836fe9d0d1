// The module loaded by the host as Windows loads it: its own path as the system names
// it (drive letter, backslashes) however it was named, and its resource library found
// by that path beside it, whatever the current folder, and never anywhere else.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "hostsim/base/console.h"
#include "hostsim/app/registry.h"
#include "tests/support/host_fixture.h"
#include "windows_paths.h"

namespace fs = std::filesystem;
using win32_test::CurrentFolder;
using win32_test::ScratchFolder;

namespace {

const wchar_t kModule[] = L"qvTscale.crx";
const wchar_t kResources[] = L"qvTscaleRes.dll";

int moduleCommands()
{
    int n = 0;
    for (const auto& c : qvsim::commandStack().commands())
        n += c.group == L"QVHX_Tscale";
    return n;
}

class WindowsModule : public qvtest::HostFixture {
protected:
    void TearDown() override
    {
        qvsim::moduleLoader().unloadAll();
        HostFixture::TearDown();
    }

    // Copies the built module (and its resource library when asked) into `folder`.
    static fs::path placeModule(const fs::path& folder, bool withResources)
    {
        fs::create_directories(folder);
        fs::copy_file(bin() / kModule, folder / kModule, fs::copy_options::overwrite_existing);
        if (withResources)
            fs::copy_file(bin() / kResources, folder / kResources, fs::copy_options::overwrite_existing);
        return folder / kModule;
    }

    static fs::path bin() { return win32_test::ownFolder(); }

    // The path the system gives for the loaded module's handle.
    static std::wstring loadedPath(const fs::path& module)
    {
        for (const auto& m : qvsim::moduleLoader().modules())
            if (fs::path(qvsim::fromUtf8(m->path)).filename() == module.filename()) {
                std::wstring path(32768, L'\0');
                const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(m->library), path.data(),
                                                   static_cast<DWORD>(path.size()));
                path.resize(n);
                return path;
            }
        return {};
    }
};

}  // namespace

TEST_F(WindowsModule, ItsPathHasTheDriveAndBackslashesHoweverItWasNamed)
{
    ScratchFolder scratch(L"paths");
    const fs::path module = placeModule(scratch.path / L"with space" / L"Gr\u00f6\u00dfe", true);
    const std::wstring full = module.wstring();
    ASSERT_TRUE(full.size() > 3 && full[1] == L':' && full[2] == L'\\') << qvsim::toUtf8(full);

    const CurrentFolder inScratch(scratch.path);
    struct Naming {
        const char* label;
        std::wstring name;
    };
    const Naming namings[] = {
        {"forward slashes", module.generic_wstring()},
        {"relative to the current folder", L"with space\\Gr\u00f6\u00dfe\\qvTscale.crx"},
        {"through ..", (scratch.path / L"with space" / L".." / L"with space" / L"Gr\u00f6\u00dfe" / kModule).wstring()},
    };
    for (const Naming& n : namings) {
        SCOPED_TRACE(n.label);
        std::string error;
        ASSERT_TRUE(qvsim::moduleLoader().load(qvsim::toUtf8(n.name), error)) << error;
        EXPECT_EQ(loadedPath(module), full);
        EXPECT_EQ(moduleCommands(), 2) << "the resource library was found through that path";
        ASSERT_TRUE(qvsim::moduleLoader().unload(qvsim::toUtf8(n.name), error)) << error;
    }

    // A path that does not fit is cut and answered with the buffer's size; whether the
    // cut is terminated depends on the Windows version (wine, like XP, does not), so the
    // module's resource loader refuses an answer that filled its buffer.
    std::string error;
    ASSERT_TRUE(qvsim::moduleLoader().load(qvsim::toUtf8(full), error)) << error;
    const HMODULE handle = static_cast<HMODULE>(qvsim::moduleLoader().modules().front()->library);
    wchar_t small[8];
    std::fill(std::begin(small), std::end(small), L'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(handle, small, 6), 6u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small, 5), full.substr(0, 5));
    EXPECT_TRUE(small[5] == L'\0' || small[5] == full[5]);
    EXPECT_EQ(small[6], L'#') << "nothing written past the buffer";
    ASSERT_TRUE(qvsim::moduleLoader().unload(qvsim::toUtf8(full), error)) << error;
}

// The resource library is the one beside the module, looked for by its full path: not
// one in the current folder, and not the one in the program's folder, where the
// system's search order for a bare name would have found it.
TEST_F(WindowsModule, ResourceLibraryOnlyBesideTheModuleWhateverTheCurrentFolder)
{
    ScratchFolder scratch(L"beside");
    const fs::path planted = scratch.path / L"planted";
    fs::create_directories(planted);
    fs::copy_file(bin() / kResources, planted / kResources);
    const fs::path module = placeModule(scratch.path / L"module", false);
    captureConsole();

    const auto loadFrom = [&](const fs::path& currentFolder, std::string& error) {
        const CurrentFolder in(currentFolder);
        return qvsim::moduleLoader().load(qvsim::toUtf8(module.wstring()), error);
    };
    for (const fs::path& currentFolder : {planted, bin(), module.parent_path()}) {
        SCOPED_TRACE(qvsim::toUtf8(currentFolder.wstring()));
        std::string error;
        EXPECT_FALSE(loadFrom(currentFolder, error));
        EXPECT_NE(error.find("failed to initialise (answer 3)"), std::string::npos) << error;
        EXPECT_NE(takeConsole().find(L"Could not load resource dll"), std::wstring::npos);
        EXPECT_EQ(moduleCommands(), 0);
    }

    // A file of that name that is no library is refused the same way.
    std::ofstream(module.parent_path() / kResources) << "not a library";
    {
        std::string error;
        EXPECT_FALSE(loadFrom(planted, error));
        EXPECT_NE(takeConsole().find(L"Could not load resource dll"), std::wstring::npos);
    }

    fs::copy_file(bin() / kResources, module.parent_path() / kResources, fs::copy_options::overwrite_existing);
    for (const fs::path& currentFolder : {planted, bin(), module.parent_path(), fs::path(L"C:\\")}) {
        SCOPED_TRACE(qvsim::toUtf8(currentFolder.wstring()));
        std::string error;
        ASSERT_TRUE(loadFrom(currentFolder, error)) << error;
        EXPECT_EQ(takeConsole(), L"");
        EXPECT_EQ(moduleCommands(), 2);
        const qvsim::RegisteredCommand* scale = qvsim::commandStack().find(L"_SCALETEXT");
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->localName, L"SCALETEXT") << "its name comes from the resource library";
        ASSERT_TRUE(qvsim::moduleLoader().unload("qvTscale.crx", error)) << error;
        EXPECT_EQ(moduleCommands(), 0);
    }
    expectNothingHeld();
}
