// qvhost under an address-space limit: a drawing or a picture too large for the memory
// left ends with "out of memory", and the drawing already open, with its unsaved
// change, is still there to be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "child_host.h"
#include "sanitized.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/drawing_text.h"

namespace fs = std::filesystem;

namespace {

// Room over what the host uses once started: plenty for the small drawing, its save
// and the commands, too little for either large piece of work (the picture needs about
// 160 MB, the large drawing's file alone 80 MB, read and kept).
constexpr unsigned long long kMargin = 96ull << 20;

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (limits_test::kSanitized)
            GTEST_SKIP() << "address-space limits do not apply to a sanitized build";
        dir = fs::temp_directory_path() / ("qvhx_memory_limit_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The open drawing: one text, and a paragraph of a million characters whose
        // picture takes ~160 MB (each glyph is written once, each character a use of it).
        std::string words;
        while (words.size() < 1000000)
            words += "lorem ipsum dolor sit amet ";
        std::ofstream(dir / "open.json") << qvtest::drawingText(
            qvtest::textEntity("2A", "kept", 0, 0, 2.5) + ",\n" + qvtest::mtextEntity("2B", words, 0, -10, 200, 2.5));
        // The drawing too large to load: forty million numbers in a field of its own
        // (80 MB of text, read whole and kept whole as an unknown field).
        std::string big = qvtest::drawingText("");
        big.erase(big.rfind('}'));
        big += ", \"bulk\": [0";
        big.reserve(big.size() + 80'000'000);
        for (int i = 1; i < 40'000'000; ++i)
            big += ",0";
        big += "]}\n";
        std::ofstream(dir / "big.json") << big;
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }

    fs::path dir;
};

TEST_F(MemoryLimit, OpenAndRenderRunOutTheOpenDrawingIsKept)
{
    limits_test::ChildHost host(dir.string(), "--script - open.json");
    ASSERT_TRUE(host.waitFor("Command: ")) << host.output();
    const unsigned long long used = host.addressSpace();
    ASSERT_GT(used, 0u);
    ASSERT_TRUE(host.limitAddressSpace(used + kMargin));
    const int code = host.finish("SETVAR TEXTSIZE 7\nOPEN big.json\nDOCS\nRENDER picture.svg\nSAVE kept.json\n");
    const std::string& said = host.output();

    EXPECT_EQ(code, 9) << "work of the script ran out of memory\n" << said;
    EXPECT_NE(said.find("Cannot open big.json: big.json: out of memory"), std::string::npos) << said;
    EXPECT_NE(said.find("1  open.json  (changed)  (current)\nCommand: RENDER"), std::string::npos)
        << "only the open drawing, still current\n" << said;
    EXPECT_NE(said.find("Cannot render: out of memory; nothing was written."), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "picture.svg"));
    EXPECT_NE(said.find("Saved kept.json."), std::string::npos) << said;

    std::unique_ptr<qvsim::Database> kept;
    std::string error;
    ASSERT_TRUE(qvsim::loadDrawingFile((dir / "kept.json").string(), kept, error)) << error;
    EXPECT_EQ(kept->modelSpace().size(), 2u);
    std::ifstream in(dir / "kept.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"TEXTSIZE\": 7.0"), std::string::npos) << "the unsaved change was lost";
}

}  // namespace
