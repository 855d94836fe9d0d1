// The font found last is answered again only for the same file name and drawing folder,
// byte for byte: names and folders of one length that differ in any byte find their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "hostsim/geometry/fonts.h"

namespace {

namespace fs = std::filesystem;

class FontLastFound : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvsim::resetFontCache();
        qvsim::setFontNoteSink([](const std::wstring&) {});
        // Two drawing folders of one length that differ in their last byte.
        for (const fs::path& f : {first, second}) {
            fs::remove_all(f);
            fs::create_directories(f);
        }
        fs::copy_file(kMono, first / "Aface.ttf");
        fs::copy_file(kSerif, first / "Bface.ttf");
        fs::copy_file(kSerif, second / "Aface.ttf");
    }
    void TearDown() override
    {
        qvsim::setFontNoteSink(nullptr);
        qvsim::resetFontCache();
        for (const fs::path& f : {first, second})
            fs::remove_all(f);
    }
    static constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    static constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // Of 9 to 15 bytes, one process's own: the last byte is past the first word compared.
    const std::string stem = "/tmp/qv" + std::to_string(::getpid() % 10000000);
    const fs::path first = stem + "A", second = stem + "B";
};

TEST_F(FontLastFound, EachNameAndFolderFindsItsOwnFont)
{
    struct Case {
        const char* name;
        const fs::path* folder;
        std::string file;  // the path found, or its file name for a font of the system's
    };
    const Case cases[] = {
        {"Aface.ttf", &first, (first / "Aface.ttf").string()},
        {"Bface.ttf", &first, (first / "Bface.ttf").string()},  // only the first byte differs
        {"Aface.ttf", &first, (first / "Aface.ttf").string()},
        {"Aface.ttf", &second, (second / "Aface.ttf").string()},  // only the folder's last byte differs
        {"Aface.ttf", &first, (first / "Aface.ttf").string()},
        {"DejaVuSansMono", &first, "DejaVuSansMono.ttf"},
        {"DejaVuSans.ttf", &first, "DejaVuSans.ttf"},  // the same length, the last four bytes differ
        {"DejaVuSansMono", &first, "DejaVuSansMono.ttf"},
        {"DejaVuSansMono.ttf", &first, "DejaVuSansMono.ttf"},
        {"DejaVuSerif", &first, "DejaVuSerif.ttf"},
        {"DejaVuSerif", &second, "DejaVuSerif.ttf"},
        {"Bface.ttf", &first, (first / "Bface.ttf").string()},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const std::string found = qvsim::findFont(c.name, c.folder->string()).file();
            if (c.file.front() == '/')
                EXPECT_EQ(found, c.file) << c.name << " beside " << c.folder->string();
            else
                EXPECT_EQ(fs::path(found).filename().string(), c.file) << c.name << " beside " << c.folder->string();
        }
}

}  // namespace
