// Single-line text boxes against metrics read from the font file itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>

#include "font_reference.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

struct BoxCase {
    const char* name;
    std::wstring text;
    std::u32string drawn;  // what the reference measures
    double height, widthFactor, oblique;
    bool mirrorX, mirrorY;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class TextBoxTest : public ::testing::TestWithParam<BoxCase> {
protected:
    static void SetUpTestSuite() { resetFontCache(); }
    const FontSpec spec{"DejaVuSans.ttf", ""};
};

TEST_P(TextBoxTest, MatchesTheFontFile)
{
    const BoxCase& c = GetParam();
    test::FontReference ref(test::kDejaVuSans);
    ASSERT_TRUE(ref.ok());
    const TextLineBox box = measureTextLine(spec, c.text, c.height, c.widthFactor, c.oblique, c.mirrorX, c.mirrorY);
    const test::ReferenceBox want = ref.box(c.drawn, c.height, c.widthFactor, c.oblique, c.mirrorX, c.mirrorY);
    // FreeType's transform takes the shear in 16.16 fixed point and its boxes come in
    // 26.6: a looser bound when sheared, still far below half a font unit.
    const double tol = (c.oblique != 0.0 ? 3e-5 : 1e-9) * c.height;
    EXPECT_NEAR(box.xMin, want.xMin, tol);
    EXPECT_NEAR(box.yMin, want.yMin, tol);
    EXPECT_NEAR(box.xMax, want.xMax, tol);
    EXPECT_NEAR(box.yMax, want.yMax, tol);
    EXPECT_NEAR(box.advance, want.advance, 1e-9 * c.height);
    EXPECT_LE(box.xMin, box.xMax);
    EXPECT_LE(box.yMin, box.yMax);
    EXPECT_EQ(box.mirroredX, c.mirrorX);
    EXPECT_EQ(box.mirroredY, c.mirrorY);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, TextBoxTest,
    ::testing::Values(
        BoxCase{"Plain", L"Hello", U"Hello", 2.5, 1.0, 0.0, false, false},
        BoxCase{"Descenders", L"gyp jQ", U"gyp jQ", 1.0, 1.0, 0.0, false, false},
        BoxCase{"OuterSpaces", L"  A  ", U"  A  ", 1.0, 1.0, 0.0, false, false},
        BoxCase{"OnlySpaces", L"   ", U"   ", 3.0, 1.0, 0.0, false, false},
        BoxCase{"MissingGlyph", L"A\uE000B", U"A\uE000B", 1.0, 1.0, 0.0, false, false},
        BoxCase{"PercentCodes", L"%%d%%p 50%%%", U"\u00B0\u00B1 50%", 1.0, 1.0, 0.0, false, false},
        BoxCase{"Narrow", L"Width", U"Width", 3.0, 0.7, 0.0, false, false},
        BoxCase{"Oblique", L"Slant", U"Slant", 2.0, 1.0, 15.0 * kDegree, false, false},
        BoxCase{"ObliqueWide", L"lean back", U"lean back", 1.0, 1.5, -10.0 * kDegree, false, false},
        BoxCase{"Backward", L"Back", U"Back", 1.0, 1.0, 0.0, true, false},
        BoxCase{"UpsideDown", L"Down g", U"Down g", 1.0, 1.0, 0.0, false, true},
        BoxCase{"BothMirrorsOblique", L"Turn", U"Turn", 1.5, 0.8, 20.0 * kDegree, true, true},
        // 'u' keeps a single-point contour (an anchor) above its ink: not part of the box.
        BoxCase{"SinglePointContour", L"u", U"u", 1.0, 1.0, 0.0, false, false},
        // Sheared, a box's ends fall inside curves, next to points the font only implies.
        BoxCase{"ObliqueCurves", L"cosdqe", U"cosdqe", 1.0, 1.0, 25.0 * kDegree, false, false},
        BoxCase{"ObliqueCurvesBack", L"GOSab", U"GOSab", 1.0, 0.6, -30.0 * kDegree, false, false}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(TextBoxRules, HeightIsCapHeight)
{
    const TextLineBox box = measureTextLine(FontSpec{"DejaVuSans.ttf", ""}, L"H", 2.0, 1.0, 0.0, false, false);
    EXPECT_NEAR(box.yMin, 0.0, 1e-12);
    EXPECT_NEAR(box.yMax, 2.0, 1e-12);
}

TEST(TextBoxRules, MissingCharactersReallyAreMissing)
{
    // The MissingGlyph case above only means something while the font lacks U+E000.
    test::FontReference ref(test::kDejaVuSans);
    EXPECT_FALSE(ref.hasGlyph(0xE000));
}

// A character the text's font lacks is drawn from the fallback font (DejaVu Sans) at the
// same em size before a missing-glyph box is used: %%c (U+2300) in DejaVu Serif, say.
TEST(TextBoxRules, MissingCharactersComeFromTheFallbackFont)
{
    test::FontReference sans(test::kDejaVuSans);
    const struct {
        const char* file;
        std::wstring text;
        char32_t missing;
    } cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", L"%%c", 0x2300},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", L"\u2300", 0x2300},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", L"%%C", 0x2300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::FontReference own(c.file);
        if (!own.ok())
            continue;  // a font package this machine lacks (DejaVu Serif always comes with DejaVu)
        ASSERT_FALSE(own.hasGlyph(c.missing)) << "the case needs a font without the character";
        ASSERT_TRUE(sans.hasGlyph(c.missing));
        const double height = 2.0;
        const TextLineBox box =
            measureTextLine(FontSpec{std::filesystem::path(c.file).filename().string(), ""}, c.text, height, 1.0, 0.0, false, false);
        // Both fonts have 2048 units per em: the glyph keeps its size in font units and is
        // scaled by the own font's cap height.
        const test::ReferenceBox want = sans.box(std::u32string(1, c.missing), height * sans.capHeight() / own.capHeight(),
                                                 1.0, 0.0, false, false);
        EXPECT_NEAR(box.xMin, want.xMin, 1e-9);
        EXPECT_NEAR(box.yMin, want.yMin, 1e-9);
        EXPECT_NEAR(box.xMax, want.xMax, 1e-9);
        EXPECT_NEAR(box.yMax, want.yMax, 1e-9);
        EXPECT_NEAR(box.advance, want.advance, 1e-9);
    }
}

TEST(TextBoxRules, EmptyAndSpaceOnlyLines)
{
    const FontSpec spec{"DejaVuSans.ttf", ""};
    const TextLineBox empty = measureTextLine(spec, L"", 1.0, 1.0, 0.3, true, true);
    EXPECT_EQ(empty.xMin, 0.0);
    EXPECT_EQ(empty.xMax, 0.0);
    EXPECT_EQ(empty.yMin, 0.0);
    EXPECT_EQ(empty.yMax, 0.0);
    EXPECT_EQ(empty.advance, 0.0);

    const TextLineBox spaces = measureTextLine(spec, L"  ", 1.0, 1.0, 0.0, false, false);
    EXPECT_EQ(spaces.xMin, 0.0);
    EXPECT_GT(spaces.xMax, 0.0);
    EXPECT_DOUBLE_EQ(spaces.xMax, spaces.advance);
    EXPECT_EQ(spaces.yMin, 0.0);
    EXPECT_EQ(spaces.yMax, 0.0);
}

TEST(TextBoxRules, UnusableSizesGiveAZeroBox)
{
    const FontSpec spec{"DejaVuSans.ttf", ""};
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        const TextLineBox byHeight = measureTextLine(spec, L"Abc", bad, 1.0, 0.0, false, false);
        const TextLineBox byWidth = measureTextLine(spec, L"Abc", 1.0, bad, 0.0, false, false);
        EXPECT_EQ(byHeight.xMax, 0.0) << bad;
        EXPECT_EQ(byWidth.xMax, 0.0) << bad;
    }
    // An oblique of 90 degrees is held at 85: the box stays finite.
    const TextLineBox steep = measureTextLine(spec, L"Abc", 1.0, 1.0, std::numbers::pi / 2, false, false);
    EXPECT_TRUE(std::isfinite(steep.xMax));
    const TextLineBox at85 = measureTextLine(spec, L"Abc", 1.0, 1.0, 85.0 * kDegree, false, false);
    EXPECT_DOUBLE_EQ(steep.xMax, at85.xMax);
}

}  // namespace
}  // namespace qvsim
