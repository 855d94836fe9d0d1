// Module names the loader refuses before the system sees them (too long, control
// characters), and one module of a name: the same file under any spelling, a copy, or
// a link is not loaded a second time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "hostsim/app/registry.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QVHX_BIN_DIR;

class ModuleNames : public qvtest::HostFixture {};

TEST_F(ModuleNames, RefusedBeforeTheLoaderSeesThem)
{
    struct Case {
        const char* what;
        std::string name;
        const char* says;
    };
    const Case cases[] = {
        // The dynamic loader built its search paths on its stack: this one crashed it.
        {"10 MB name", std::string(10'000'000, 'a'), "the module name is 10000000 bytes long; at most 4096 are taken"},
        {"long part", kBin + "/" + std::string(300, 'q') + ".crx", "a part of the module name is longer than 255 bytes"},
        // The system would stop at the null character and open another file.
        {"null character", kBin + "/qvTscale.crx" + std::string(1, '\0') + ".txt",
         "the module name holds a control character"},
        {"escape", "\x1b[2J.crx", "the module name holds a control character"},
        {"empty", "", "no module name given"},
    };
    const std::size_t commands = qvsim::commandStack().commands().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(qvsim::moduleLoader().load(c.name, error));
        EXPECT_EQ(error, c.says);
    }
    EXPECT_EQ(qvsim::commandStack().commands().size(), commands);
}

TEST_F(ModuleNames, OneModuleOfAName)
{
    const fs::path dir = fs::temp_directory_path() / ("qvhx_module_names_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "copy");
    fs::copy_file(kBin + "/qvTscale.crx", dir / "copy" / "qvTscale.crx");

    std::string error;
    ASSERT_TRUE(qvsim::moduleLoader().load(kBin + "/qvTscale.crx", error)) << error;
    const std::size_t commands = qvsim::commandStack().commands().size();
    ASSERT_GT(commands, 0u);
    struct Case {
        const char* what;
        std::string path;
        std::string says;
    };
    std::vector<Case> cases = {
        {"the same path", kBin + "/qvTscale.crx", "qvTscale.crx is already loaded (from " + kBin + "/qvTscale.crx)"},
        {"another spelling", kBin + "/../" + fs::path(kBin).filename().string() + "/qvTscale.crx",
         "qvTscale.crx is already loaded (from " + kBin + "/qvTscale.crx)"},
        {"a copy", (dir / "copy" / "qvTscale.crx").string(),
         "qvTscale.crx is already loaded (from " + kBin + "/qvTscale.crx)"},
    };
#if !defined(_WIN32)
    fs::create_symlink(kBin + "/qvTscale.crx", dir / "other.crx");
    cases.push_back({"a link of another name", (dir / "other.crx").string(),
                     "other.crx is already loaded (from " + kBin + "/qvTscale.crx)"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(qvsim::moduleLoader().load(c.path, error));
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(qvsim::commandStack().commands().size(), commands) << "commands registered twice";
    }
    EXPECT_TRUE(qvsim::moduleLoader().unload("qvTscale.crx", error)) << error;
    fs::remove_all(dir);
}

}  // namespace
