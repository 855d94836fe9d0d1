// Finding a style's font: beside the drawing, in the system's folders, and the shipped
// DejaVu Sans with one note in place of a font that cannot be found or read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font_reference.h"
#include "hostsim/geometry/font_files.h"
#include "hostsim/geometry/fonts.h"

namespace qvsim {
namespace {

namespace fs = std::filesystem;

class FontSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFontCache();
        setFontNoteSink([this](const std::wstring& note) { notes.push_back(note); });
        folder = fs::temp_directory_path() /
                 ("qvhx-fonts-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        setFontNoteSink(nullptr);
        resetFontCache();
        fs::remove_all(folder);
    }
    std::string put(const std::string& name, const char* copyOf)
    {
        const fs::path path = folder / name;
        fs::copy_file(copyOf, path);
        return path.string();
    }

    fs::path folder;
    std::vector<std::wstring> notes;
};

const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The host names the shipped font by a path of its own making (from the program's
// folder): the same file, however it was spelt.
bool isShippedDejaVu(const Font& font)
{
    std::error_code ec;
    return fs::equivalent(font.file(), test::kDejaVuSans, ec);
}

TEST_F(FontSearchTest, BesideTheDrawingFirstWhateverTheCaseOrExtension)
{
    const std::string beside = put("Plan.TTF", kMono);
    EXPECT_EQ(findFont({"plan.ttf", folder.string()}).file(), beside);
    EXPECT_EQ(findFont({"PLAN", folder.string()}).file(), beside);
    // A path in the style counts only by its file name.
    EXPECT_EQ(findFont({"/somewhere/else/plan.ttf", folder.string()}).file(), beside);
    EXPECT_EQ(findFont({"C:\\Fonts\\plan.ttf", folder.string()}).file(), beside);
    // A drawing's own copy of a system font wins over the system's.
    const std::string serif = put("DejaVuSerif.ttf", kMono);
    EXPECT_EQ(findFont({"DejaVuSerif.ttf", folder.string()}).file(), serif);
    EXPECT_TRUE(notes.empty());
}

TEST_F(FontSearchTest, SystemFoldersWhenNotBesideTheDrawing)
{
    const Font& serif = findFont({"dejavuserif.ttf", folder.string()});
    // Compared as paths: on Windows the folders below the system's are joined with '\\'.
    EXPECT_TRUE(fs::path(serif.file()) == fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
        << serif.file();
    EXPECT_EQ(&findFont({"DejaVuSerif", ""}), &serif);  // one font per file
    EXPECT_TRUE(notes.empty());
}

TEST_F(FontSearchTest, MissingFontFallsBackToDejaVuWithOneNote)
{
    const Font& font = findFont({"stroke.fnt", folder.string()});
    EXPECT_TRUE(isShippedDejaVu(font)) << font.file();
    findFont({"stroke.fnt", ""});
    findFont({"stroke.fnt", folder.string()});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], L"Font \"stroke.fnt\" not found: using DejaVu Sans instead.");
    EXPECT_EQ(&findFont({"DejaVuSans.ttf", ""}), &font);
}

TEST_F(FontSearchTest, UnreadableOrOddEntriesFallBack)
{
    std::ofstream(folder / "broken.ttf") << "not a font";
    fs::create_directory(folder / "folder.ttf");
    const struct {
        std::string name;
        bool noted;
    } cases[] = {
        {"broken.ttf", true},   // found, but FreeType cannot read it
        {"folder.ttf", true},   // a folder is no font file
        {"..", true},           // no file name at all
        {"bad\nname.ttf", true},
        {"", false},            // no font named: the default, silently
    };
    for (const auto& c : cases) {
        notes.clear();
        const Font& font = findFont({c.name, folder.string()});
        EXPECT_TRUE(isShippedDejaVu(font)) << c.name << ": " << font.file();
        EXPECT_EQ(notes.size(), c.noted ? 1u : 0u) << c.name;
    }
    // Control characters of a drawing's font name never reach the command line.
    notes.clear();
    findFont({"esc\x1b[2Jape.ttf", ""});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].find(L'\x1b'), std::wstring::npos);
}

TEST(FontFileNames, OnlyThePlainFileNameCounts)
{
    const struct {
        const char* entry;
        const char* name;
    } cases[] = {
        {"plain.ttf", "plain.ttf"},
        {"/usr/share/fonts/x/plain.ttf", "plain.ttf"},
        {"..\\..\\windows\\fonts\\Plain.TTF", "Plain.TTF"},
        {"fonts/", ""},
        {"..", ""},
        {".", ""},
        {"a\tb.ttf", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontFileName(c.entry), c.name) << c.entry;
    EXPECT_EQ(fontFileCandidates("simplex"),
              (std::vector<std::string>{"simplex", "simplex.ttf", "simplex.otf", "simplex.ttc"}));
    EXPECT_EQ(fontFileCandidates("simplex.fnt"), (std::vector<std::string>{"simplex.fnt"}));
}

TEST(FontMetrics, CapHeightAndGlyphsAsInTheFile)
{
    resetFontCache();
    const Font& font = findFont({"DejaVuSans.ttf", ""});
    test::FontReference ref(test::kDejaVuSans);
    EXPECT_DOUBLE_EQ(font.capHeight(), ref.capHeight());
    EXPECT_FALSE(font.isBuiltIn());
    const GlyphMetrics& space = font.glyph(U' ');
    EXPECT_FALSE(space.hasInk);
    EXPECT_GT(space.advance, 0.0);
    // The outline is what the renderer draws: closed contours of the glyph.
    std::vector<PathCommand> outline;
    glyphOutline(font, U'O', outline);
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.front().kind, PathCommand::Kind::MoveTo);
    EXPECT_EQ(outline.back().kind, PathCommand::Kind::Close);
    const Extent x = outlineExtent(outline, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(x.min, font.glyph(U'O').xMin);
    EXPECT_DOUBLE_EQ(x.max, font.glyph(U'O').xMax);
}

}  // namespace
}  // namespace qvsim
