// Paragraph layout: breaks, wrapping, line pitch, codes stripped, and the size rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {
namespace {

const FontSpec kSans{"DejaVuSans.ttf", ""};

// The box of plain characters (no codes) at the given height.
TextLineBox plain(const std::wstring& text, double height, double widthFactor = 1.0)
{
    std::u32string chars;
    appendCodePoints(text, chars);
    return measureCodePoints(findFont(kSans), chars, TextLineStyle{height, widthFactor, 0.0, false, false});
}

TEST(MTextLayout, OneLineIsItsTextBox)
{
    const MTextLayout m = layoutMText(kSans, L"Hello", 2.0, 0.0, 1.0, 1.5);
    const TextLineBox box = plain(L"Hello", 2.0, 1.5);
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(m.actualWidth, box.xMax);  // 'H' starts right of the pen
    EXPECT_DOUBLE_EQ(m.actualHeight, 2.0 - box.yMin);  // the 'o' dips below the baseline
    EXPECT_DOUBLE_EQ(m.lines[0].baselineY, -2.0);
    EXPECT_EQ(m.lines[0].text, L"Hello");
}

TEST(MTextLayout, ParagraphBreaksAtTheLinePitch)
{
    for (double spacing : {1.0, 1.5, 0.25}) {
        const double h = 0.8, pitch = 5.0 / 3.0 * h * spacing;
        const MTextLayout m = layoutMText(kSans, L"H\\PHH\nHHH", h, 0.0, spacing, 1.0);
        ASSERT_EQ(m.lines.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(m.lines[i].baselineY, -h - static_cast<double>(i) * pitch, 1e-12);
        // 'H' sits on its baseline: the height runs from the top cap line to the last one.
        EXPECT_NEAR(m.actualHeight, h + 2 * pitch, 1e-12);
        EXPECT_DOUBLE_EQ(m.actualWidth, plain(L"HHH", h).xMax);
    }
}

TEST(MTextLayout, EmptyContentsAndEmptyParagraphs)
{
    const MTextLayout none = layoutMText(kSans, L"{\\C1;}", 1.0, 0.0, 1.0, 1.0);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.actualWidth, 0.0);
    EXPECT_EQ(none.actualHeight, 0.0);
    const MTextLayout two = layoutMText(kSans, L"\\P", 1.0, 0.0, 1.0, 1.0);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_NEAR(two.actualHeight, 1.0 + 5.0 / 3.0, 1e-12);
    EXPECT_EQ(two.actualWidth, 0.0);
}

TEST(MTextLayout, WrapsAtSpacesWithinTheDefinedWidth)
{
    const double h = 1.0;
    const double width = std::max(plain(L"alpha beta", h).xMax, plain(L"gamma delta", h).xMax) + 1e-6;
    const MTextLayout m = layoutMText(kSans, L"alpha beta gamma delta  epsilon", h, width, 1.0, 1.0);
    ASSERT_EQ(m.lines.size(), 3u);
    EXPECT_EQ(m.lines[0].text, L"alpha beta");
    EXPECT_EQ(m.lines[1].text, L"gamma delta");
    EXPECT_EQ(m.lines[2].text, L"epsilon");
    for (const MTextLine& line : m.lines)
        EXPECT_LE(line.width, width);
    EXPECT_DOUBLE_EQ(m.actualWidth, std::max(m.lines[0].width, m.lines[1].width));
    EXPECT_NEAR(m.lines[2].baselineY, -h - 2 * 5.0 / 3.0 * h, 1e-12);
}

TEST(MTextLayout, WrapEdgeCases)
{
    const double h = 1.0;
    const double narrow = plain(L"ab", h).xMax;
    // A word wider than the width keeps a line of its own and widens the text.
    const MTextLayout longWord = layoutMText(kSans, L"ab abcdefgh ab", h, narrow, 1.0, 1.0);
    ASSERT_EQ(longWord.lines.size(), 3u);
    EXPECT_EQ(longWord.lines[1].text, L"abcdefgh");
    EXPECT_DOUBLE_EQ(longWord.actualWidth, plain(L"abcdefgh", h).xMax);
    // A non-breaking space does not break.
    const MTextLayout joined = layoutMText(kSans, L"ab\\~ab", h, narrow, 1.0, 1.0);
    ASSERT_EQ(joined.lines.size(), 1u);
    // Without a defined width nothing wraps, and trailing blanks count.
    const MTextLayout unwrapped = layoutMText(kSans, L"ab ab ab  ", h, 0.0, 1.0, 1.0);
    ASSERT_EQ(unwrapped.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(unwrapped.actualWidth, plain(L"ab ab ab  ", h).advance);
}

// Codes that only colour, underline or escape change nothing of the size (the codes
// that do are checked against the font file in mtext_codes_test.cpp).
TEST(MTextLayout, CodesThatChangeNoSize)
{
    const struct {
        const wchar_t* contents;
        const wchar_t* shown;
    } cases[] = {
        {L"\\C1;Red\\c16711680; text", L"Red text"},
        {L"Big\\W0.8;\\Q15;\\T1.2;\\A1;", L"Big"},
        {L"\\LUnder\\l \\OOver\\o \\KStrike\\k", L"Under Over Strike"},
        {L"a\\\\b \\{c\\}", L"a\\b {c}"},
        {L"\\pxi-3,l3,t3;Indent", L"Indent"},
        {L"\\U+00B0C and \\U+00b1", L"\u00B0C and \u00B1"},
        {L"non\\~breaking", L"non\u00A0breaking"},
        {L"\\q unknown", L"\\q unknown"},
        {L"cut \\H2", L"cut "},
    };
    for (const auto& c : cases) {
        const MTextLayout m = layoutMText(kSans, c.contents, 1.0, 0.0, 1.0, 1.0);
        ASSERT_EQ(m.lines.size(), 1u) << c.contents;
        EXPECT_EQ(m.lines[0].text, c.shown);
        const TextLineBox box = plain(c.shown, 1.0);
        EXPECT_DOUBLE_EQ(m.actualWidth, box.xMax - std::min(0.0, box.xMin)) << c.contents;
    }
}

TEST(MTextLayout, StacksAreTwoSmallParts)
{
    const double h = 2.0;
    const MTextLayout m = layoutMText(kSans, L"\\S12/3;", h, 0.0, 1.0, 1.0);
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].text, L"12/3");
    ASSERT_EQ(m.lines[0].runs.size(), 2u);
    EXPECT_EQ(m.lines[0].runs[0].text, L"12");
    EXPECT_EQ(m.lines[0].runs[1].text, L"3");
    EXPECT_DOUBLE_EQ(m.lines[0].runs[0].height, 0.45 * h);
    EXPECT_DOUBLE_EQ(m.lines[0].runs[0].baselineDy, 0.55 * h);
    // As wide as the wider part at the small size, and within the line's cap height.
    const TextLineBox top = plain(L"12", 0.45 * h);
    EXPECT_NEAR(m.actualWidth, top.xMax - std::min(0.0, top.xMin), 1e-12);
    EXPECT_LE(0.55 * h + top.yMax, h * 1.01);
    // The separators '#' and '^' stack as well; a stack does not break a word.
    EXPECT_EQ(layoutMText(kSans, L"x\\S1#2;y \\S+0.1^-0.1;", h, 0, 1, 1).lines[0].text, L"x1/2y +0.1/-0.1");
}

TEST(MTextLayout, LinesAlignWithinTheirFrame)
{
    const MTextLayout m = layoutMText(kSans, L"wide line\\Pab", 1.0, 0.0, 1.0, 1.0);
    ASSERT_EQ(m.lines.size(), 2u);
    const MTextLine& shortLine = m.lines[1];
    EXPECT_DOUBLE_EQ(alignedLineX(shortLine, m.actualWidth, 0), shortLine.x);
    EXPECT_DOUBLE_EQ(alignedLineX(shortLine, m.actualWidth, 2) - shortLine.x, m.actualWidth - shortLine.width);
    EXPECT_DOUBLE_EQ(alignedLineX(shortLine, m.actualWidth, 1) - shortLine.x,
                     (m.actualWidth - shortLine.width) / 2);
}

TEST(MTextLayout, UnusableValues)
{
    EXPECT_TRUE(layoutMText(kSans, L"abc", 0.0, 0.0, 1.0, 1.0).lines.empty());
    EXPECT_TRUE(layoutMText(kSans, L"abc", NAN, 0.0, 1.0, 1.0).lines.empty());
    // A width factor of 0 counts as 1, a line spacing beyond 4 as 4.
    EXPECT_DOUBLE_EQ(layoutMText(kSans, L"abc", 1.0, 0.0, 1.0, 0.0).actualWidth,
                     layoutMText(kSans, L"abc", 1.0, 0.0, 1.0, 1.0).actualWidth);
    EXPECT_DOUBLE_EQ(layoutMText(kSans, L"H\\PH", 1.0, 0.0, 9.0, 1.0).actualHeight, 1.0 + 4 * 5.0 / 3.0);
}

}  // namespace
}  // namespace qvsim
