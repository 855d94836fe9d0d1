// Paragraph format codes applied in the layout: each case's size is worked out here from
// the font files themselves (FreeType, through the test's own reference), piece by
// piece, and compared with the host's paragraph size; and a uniform scale of the
// contents keeps the look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "font_reference.h"
#include "hostsim/geometry/mtext_codes.h"
#include "hostsim/geometry/mtext_layout.h"

namespace qvsim {
namespace {

constexpr const char* kSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
constexpr const char* kSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const FontSpec kSans{"DejaVuSans.ttf", ""};

// One line laid out by hand: pieces placed at a pen, their ink and blanks gathered. The
// line's height is given, as the tallest height the case puts on it.
class ReferenceLine {
public:
    explicit ReferenceLine(double lineHeight) : m_lineHeight(lineHeight) {}

    // `text` at the pen in the given font and style; characters one by one when tracked.
    ReferenceLine& add(const test::FontReference& font, std::u32string_view text, double height,
                       double widthFactor = 1.0, double oblique = 0.0, double tracking = 1.0, double dy = 0.0)
    {
        if (tracking == 1.0) {
            place(font.box(text, height, widthFactor, oblique, false, false), dy);
            return *this;
        }
        for (char32_t c : text)
            place(font.box(std::u32string(1, c), height, widthFactor, oblique, false, false), dy, tracking);
        return *this;
    }
    ReferenceLine& moveTo(double pen)
    {
        includeBlank(m_pen, pen);
        m_pen = pen;
        return *this;
    }
    // A part placed at an offset from the pen without moving it (a stack's parts).
    void addAt(const test::ReferenceBox& b, double dx, double dy)
    {
        if (b.xMin == b.xMax && b.yMin == b.yMax)
            return;
        include(m_pen + dx + b.xMin, m_pen + dx + b.xMax, dy + b.yMin, dy + b.yMax);
    }
    void advance(double by) { m_pen += by; }

    double width() const { return std::max(0.0, m_x1) - std::min(0.0, m_x0); }
    double height() const { return m_lineHeight - std::min(0.0, m_y0); }

private:
    void place(const test::ReferenceBox& b, double dy, double tracking = 1.0)
    {
        if (b.xMin != b.xMax || b.yMin != b.yMax)
            include(m_pen + b.xMin, m_pen + b.xMax, dy + b.yMin, dy + b.yMax);
        else if (b.advance > 0.0)
            includeBlank(m_pen, m_pen + b.advance * tracking);
        m_pen += b.advance * tracking;
    }
    void includeBlank(double from, double to) { include(from, to, 0.0, 0.0); }
    void include(double x0, double x1, double y0, double y1)
    {
        m_x0 = m_any ? std::min(m_x0, x0) : x0;
        m_x1 = m_any ? std::max(m_x1, x1) : x1;
        m_y0 = m_any ? std::min(m_y0, y0) : y0;
        m_any = true;
        (void)y1;
    }

    double m_lineHeight;
    double m_pen = 0.0;
    bool m_any = false;
    double m_x0 = 0.0, m_x1 = 0.0, m_y0 = 0.0;
};

struct CodeCase {
    const char* name;
    std::wstring contents;
    std::function<ReferenceLine(const test::FontReference& sans)> expected;
    // FreeType shears in 16.16 fixed point and boxes in 26.6: a slanted reference is
    // good to about 1e-5 of the height.
    double tolerance = 1e-9;
};

TEST(MTextCodes, EachCodeSizesItsPiecesAsTheFontFileSays)
{
    test::FontReference sans(test::kDejaVuSans);
    test::FontReference serifBold(kSerifBold);
    test::FontReference mono(kSansMono);
    ASSERT_TRUE(sans.ok() && serifBold.ok() && mono.ok());
    const double deg15 = 15.0 * std::numbers::pi / 180.0;
    const CodeCase cases[] = {
        {"relative height", L"{\\H2x;BIG} x",
         [](const auto& f) { return ReferenceLine(2.0).add(f, U"BIG", 2.0).add(f, U" x", 1.0); }},
        {"absolute height", L"a\\H0.5;small",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"a", 1.0).add(f, U"small", 0.5); }},
        {"width factor", L"{\\W2;wide}r",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"wide", 1.0, 2.0).add(f, U"r", 1.0); }},
        {"relative width factor", L"\\W0.5x;half",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"half", 1.0, 0.5); }},
        {"oblique", L"{\\Q15;slant}",
         [deg15](const auto& f) { return ReferenceLine(1.0).add(f, U"slant", 1.0, 1.0, deg15); }, 3e-5},
        {"tracking", L"\\T2;track",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"track", 1.0, 1.0, 0.0, 2.0); }},
        {"family with bold", L"a{\\fDejaVu Serif|b1|i0|c0|p18;Serif}",
         [&serifBold](const auto& f) { return ReferenceLine(1.0).add(f, U"a", 1.0).add(serifBold, U"Serif", 1.0); }},
        {"font by file", L"\\fDejaVuSansMono.ttf;mono",
         [&mono](const auto&) { return ReferenceLine(1.0).add(mono, U"mono", 1.0); }},
        {"top alignment", L"{\\H2x;A}{\\A2;g}",
         [](const auto& f) { return ReferenceLine(2.0).add(f, U"A", 2.0).add(f, U"g", 1.0, 1.0, 0.0, 1.0, 1.0); }},
        {"centre alignment", L"{\\H3x;A}\\A1;gy",
         [](const auto& f) { return ReferenceLine(3.0).add(f, U"A", 3.0).add(f, U"gy", 1.0, 1.0, 0.0, 1.0, 1.0); }},
        {"baseline alignment", L"{\\H2x;A}g",
         [](const auto& f) { return ReferenceLine(2.0).add(f, U"A", 2.0).add(f, U"g", 1.0); }},
        {"tab to 4 x height", L"a\tb",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"a", 1.0).moveTo(4.0).add(f, U"b", 1.0); }},
        {"tab stops set", L"\\pxt2.5,6;a\tb\tc",
         [](const auto& f) {
             return ReferenceLine(1.0).add(f, U"a", 1.0).moveTo(2.5).add(f, U"b", 1.0).moveTo(6.0).add(f, U"c", 1.0);
         }},
        {"past the last stop", L"\\pxt1;abc\td",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"abc", 1.0).moveTo(4.0).add(f, U"d", 1.0); }},
        {"no-break space", L"a\\~b", [](const auto& f) { return ReferenceLine(1.0).add(f, U"a\u00A0b", 1.0); }},
        {"lines change no box", L"\\Lun\\l\\Oov\\o\\Kst\\k",
         [](const auto& f) { return ReferenceLine(1.0).add(f, U"unovst", 1.0); }},
        {"a group ends its format", L"{\\H2x;\\W0.5;a}b",
         [](const auto& f) { return ReferenceLine(2.0).add(f, U"a", 2.0, 0.5).add(f, U"b", 1.0); }},
        {"fraction stack at the current height", L"{\\H2x;\\S1/22;}",
         [](const auto& f) {
             ReferenceLine line(2.0);
             const test::ReferenceBox top = f.box(U"1", 0.9, 1.0, 0.0, false, false);
             const test::ReferenceBox bottom = f.box(U"22", 0.9, 1.0, 0.0, false, false);
             const double wide = std::max(top.advance, bottom.advance);
             line.addAt(top, (wide - top.advance) / 2, 1.1);
             line.addAt(bottom, (wide - bottom.advance) / 2, 0.0);
             return line;
         }},
        {"tolerance stack starts left", L"x\\S+0.1^-0.25;",
         [](const auto& f) {
             ReferenceLine line(1.0);
             line.add(f, U"x", 1.0);
             line.addAt(f.box(U"+0.1", 0.45, 1.0, 0.0, false, false), 0.0, 0.55);
             line.addAt(f.box(U"-0.25", 0.45, 1.0, 0.0, false, false), 0.0, 0.0);
             return line;
         }},
        {"diagonal stack side by side", L"\\S3#4;",
         [](const auto& f) {
             ReferenceLine line(1.0);
             const test::ReferenceBox top = f.box(U"3", 0.45, 1.0, 0.0, false, false);
             line.addAt(top, 0.0, 0.55);
             line.addAt(f.box(U"4", 0.45, 1.0, 0.0, false, false), top.advance, 0.0);
             return line;
         }},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MTextLayout m = layoutMText(kSans, c.contents, 1.0, 0.0, 1.0, 1.0);
        ASSERT_EQ(m.lines.size(), 1u);
        const ReferenceLine want = c.expected(sans);
        EXPECT_NEAR(m.actualWidth, want.width(), c.tolerance);
        EXPECT_NEAR(m.actualHeight, want.height(), c.tolerance);
        // The size alone comes out the same as the full layout.
        const MTextSize size = measureMText(findFont(kSans), c.contents, 1.0, 0.0, 1.0, 1.0);
        EXPECT_EQ(size.actualWidth, m.actualWidth);
        EXPECT_EQ(size.actualHeight, m.actualHeight);
    }
}

TEST(MTextCodes, LinesAreAsHighAsTheirTallestText)
{
    // A taller first line moves the frame's top up; the next line is pitched by its own
    // height, and a format carries on over a paragraph break until its group ends.
    const struct {
        const wchar_t* contents;
        std::vector<double> baselines;
    } cases[] = {
        {L"{\\H2x;A}\\PB", {-2.0, -2.0 - 5.0 / 3.0}},
        {L"A\\P{\\H3x;B}", {-1.0, -1.0 - 5.0}},
        {L"\\H2x;A\\PB", {-2.0, -2.0 - 10.0 / 3.0}},
        {L"A\\PB\\PE", {-1.0, -1.0 - 5.0 / 3.0, -1.0 - 10.0 / 3.0}},
    };
    for (const auto& c : cases) {
        const MTextLayout m = layoutMText(kSans, c.contents, 1.0, 0.0, 1.0, 1.0);
        ASSERT_EQ(m.lines.size(), c.baselines.size());
        for (std::size_t i = 0; i < c.baselines.size(); ++i)
            EXPECT_NEAR(m.lines[i].baselineY, c.baselines[i], 1e-12);
        EXPECT_NEAR(m.actualHeight, -c.baselines.back(), 1e-12) << "letters on their baselines";
    }
}

TEST(MTextCodes, TabsBreakLinesLikeSpaces)
{
    const double narrow = 3.0;  // "aa" fits, the tab to 4 does not
    const MTextLayout m = layoutMText(kSans, L"aa\tbb", 1.0, narrow, 1.0, 1.0);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_LE(m.actualWidth, narrow);
}

TEST(MTextCodes, TextAfterATabIsDrawnAtTheStop)
{
    const MTextLayout m = layoutMText(kSans, L"Room\tArea \\H2x;x\tB", 1.0, 0.0, 1.0, 1.0);
    ASSERT_EQ(m.lines.size(), 1u);
    const std::vector<MTextRun>& runs = m.lines[0].runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, L"Room");
    EXPECT_EQ(runs[1].text, L"Area ");
    EXPECT_DOUBLE_EQ(runs[1].x, 4.0);
    EXPECT_EQ(runs[2].text, L"x");
    EXPECT_EQ(runs[2].height, 2.0);
    EXPECT_EQ(runs[3].text, L"B");
    EXPECT_DOUBLE_EQ(runs[3].x, 12.0);
}

TEST(MTextCodes, BadValuesLeaveTheFormatAsItWas)
{
    const MTextLayout plain = layoutMText(kSans, L"text", 1.0, 0.0, 1.0, 1.0);
    for (const wchar_t* bad : {L"\\H0;text", L"\\H-2;text", L"\\Hbig;text", L"\\W0x;text", L"\\Hnan;text",
                               L"\\A7;text", L"\\T-1;text", L"{\\fNoSuchFamily;text}"}) {
        const MTextLayout m = layoutMText(kSans, bad, 1.0, 0.0, 1.0, 1.0);
        EXPECT_EQ(m.actualWidth, plain.actualWidth) << bad;
        EXPECT_EQ(m.actualHeight, plain.actualHeight) << bad;
    }
}

// Indents move a line's start; its ink and blanks count from the frame's left edge
// (further left for a hanging indent), and tab stops too; the right indent narrows the
// wrapping width. Each size is worked out here from the font file.
TEST(MTextCodes, IndentsMoveTheLinesTheyStart)
{
    test::FontReference sans(test::kDejaVuSans);
    // The right edge of the ink of a text at height 1 that starts at 0.
    const auto inkRight = [&sans](std::u32string_view text) { return sans.box(text, 1.0, 1.0, 0.0, false, false).xMax; };
    const double ab = sans.box(U"ab", 1.0, 1.0, 0.0, false, false).advance;
    const struct {
        const char* name;
        const wchar_t* contents;
        double definedWidth;
        std::vector<double> starts;  // each line's start point from the frame's left edge
        double width;                // the box's
    } cases[] = {
        {"first-line indent", L"\\pxi2;ab", 0.0, {2.0}, 2.0 + inkRight(U"ab")},
        {"left indent", L"\\pxl1.5;ab", 0.0, {1.5}, 1.5 + inkRight(U"ab")},
        {"hanging bullet and a tab to the left indent", L"\\pxi-3,l3,t3;-\tab", 0.0, {0.0},
         3.0 + inkRight(U"ab")},
        {"a hanging indent past the frame's edge", L"\\pxi-2,l1;ab", 0.0, {0.0}, inkRight(U"ab")},
        {"wrapped lines start at the left indent", L"\\pxi-1,l2;ab ab", 4.0, {1.0, 2.0},
         2.0 + inkRight(U"ab")},
        {"a right indent wraps sooner", L"\\pxr2;ab ab", 2.0 * ab + 1.0, {0.0, 0.0}, inkRight(U"ab")},
        {"without it the words share a line", L"ab ab", 2.0 * ab + 1.0, {0.0},
         inkRight(U"ab ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MTextLayout m = layoutMText(kSans, c.contents, 1.0, c.definedWidth, 1.0, 1.0);
        ASSERT_EQ(m.lines.size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_NEAR(alignedLineX(m.lines[i], m.actualWidth, 0), c.starts[i], 1e-9) << "line " << i;
        EXPECT_NEAR(m.actualWidth, c.width, 1e-9);
        const MTextSize size = measureMText(findFont(kSans), c.contents, 1.0, c.definedWidth, 1.0, 1.0);
        EXPECT_EQ(size.actualWidth, m.actualWidth);
        EXPECT_EQ(size.actualHeight, m.actualHeight);
    }
}

// \pq aligns its paragraph's lines in the box in place of the attachment's column; the
// box is the same, and a paragraph without it keeps the column.
TEST(MTextCodes, ParagraphAlignmentTakesThePlaceOfTheColumn)
{
    const struct {
        const wchar_t* option;
        int placed[3];  // where the short line goes for columns 0, 1, 2: 0 left, 1 centre, 2 right
    } cases[] = {
        {L"", {0, 1, 2}}, {L"\\pxqc;", {1, 1, 1}}, {L"\\pxqr;", {2, 2, 2}},
        {L"\\pxql;", {0, 0, 0}}, {L"\\pxqj;", {0, 0, 0}}, {L"\\pxqz;", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        const std::wstring contents = std::wstring(c.option) + L"ab\\Pabcdef\\Pcd";
        const MTextLayout m = layoutMText(kSans, contents, 1.0, 0.0, 1.0, 1.0);
        ASSERT_EQ(m.lines.size(), 3u);
        const MTextLayout plain = layoutMText(kSans, L"ab\\Pabcdef\\Pcd", 1.0, 0.0, 1.0, 1.0);
        EXPECT_EQ(m.actualWidth, plain.actualWidth);
        EXPECT_EQ(m.actualHeight, plain.actualHeight);
        const MTextLine& shortLine = m.lines[0];
        const double room = m.actualWidth - shortLine.width;
        for (int column = 0; column < 3; ++column) {
            const double want = shortLine.x + room * 0.5 * c.placed[column];
            EXPECT_NEAR(alignedLineX(shortLine, m.actualWidth, column), want, 1e-12) << c.option << " " << column;
            // A later paragraph that sets no alignment of its own follows the column.
            const MTextLine& last = m.lines[2];
            EXPECT_NEAR(alignedLineX(last, m.actualWidth, column),
                        last.x + (m.actualWidth - last.width) * 0.5 * column, 1e-12)
                << c.option;
        }
    }
}

TEST(MTextCodes, AUniformScaleScalesAbsoluteHeightsAndTabStops)
{
    const struct {
        const wchar_t* contents;
        const wchar_t* scaled;
    } cases[] = {
        {L"{\\H2.5;Title}\\Ptext", L"{\\H5;Title}\\Ptext"},
        {L"{\\H2x;rel}", L"{\\H2x;rel}"},
        {L"\\pxi-3,l3,t4,8;a\tb", L"\\pxi-6,l6,t8,16;a\tb"},
        {L"\\pxqc,r1.5;a", L"\\pxqc,r3;a"},
        {L"a\\\\H2;b", L"a\\\\H2;b"},               // an escaped backslash, no code
        {L"\\S\\H2/3;", L"\\S\\H2/3;"},             // inside a stack: characters
        {L"\\fArial|b1;\\H0.1;x", L"\\fArial|b1;\\H0.2;x"},
        {L"plain", L"plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaleMTextContents(c.contents, 2.0), c.scaled) << c.contents;

    // Scaled contents at the scaled height lay out as the original, only larger.
    const wchar_t* contents = L"{\\H0.8;Big}\\P\\pxi-1,l2;a\tb{\\H2x;c}";
    const MTextLayout before = layoutMText(kSans, contents, 1.0, 0.0, 1.0, 1.0);
    const MTextLayout after = layoutMText(kSans, scaleMTextContents(contents, 3.0), 3.0, 0.0, 1.0, 1.0);
    EXPECT_NEAR(after.actualWidth, 3.0 * before.actualWidth, 1e-12);
    EXPECT_NEAR(after.actualHeight, 3.0 * before.actualHeight, 1e-12);
}

}  // namespace
}  // namespace qvsim
