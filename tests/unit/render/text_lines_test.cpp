// Underlines, overlines and strike-through lines in pictures: each spans the pen advance
// of the characters it is drawn with, at its own height, mirrored with its text, and
// a text's box is the same with and without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_codes.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_measure.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene_builder.h"
#include "hostsim/render/text_paths.h"
#include "tests/support/host_fixture.h"

namespace qvsim {
namespace {

// Checks the lines drawn under, over and through text at three levels: single-line texts with %
// codes, paragraphs with backslash codes, and whole scenes built from a fixture. The first two
// turn the marks into segments and compare their ends with pen advances from the host's own line
// measure, so no glyph widths are written down here. Another test compares measured boxes with and
// without the codes.
const FontSpec kSans{"DejaVuSans.ttf", ""};

struct Segment {
    double x0, y0, x1, y1;
};

// The MoveTo/LineTo pairs of a path of marks.
std::vector<Segment> segmentsOf(const std::vector<PathCommand>& path)
{
    std::vector<Segment> out;
    // Stops before an unpaired last command instead of reading past the end; the size check below
    // then reports it.
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        EXPECT_EQ(path[i].kind, PathCommand::Kind::MoveTo);
        EXPECT_EQ(path[i + 1].kind, PathCommand::Kind::LineTo);
        out.push_back({path[i].x, path[i].y, path[i + 1].x, path[i + 1].y});
    }
    EXPECT_EQ(path.size() % 2, 0u);
    return out;
}

// How far the pen moves over `text` in the style: the host's own line measure.
double advanceOf(std::wstring_view text, const TextLineStyle& style)
{
    return measureTextLine(findFont(kSans), text, style).advance;
}

TEST(TextLines, SingleLineTextDrawsItsPercentLinesOverTheirCharacters)
{
    // Height 2.0 gives the expected heights below: an underline lies at -0.2 of it, so -0.4, and
    // an overline at 1.2, so 2.4. The width factor 1.5 changes only the advances.
    const TextLineStyle plain{2.0, 1.5, 0.0, false, false};
    const TextLineStyle backward{2.0, 1.0, 0.0, true, false};
    const TextLineStyle upsideDown{2.0, 1.0, 0.0, false, true};
    // A second %%u ends the underline, so "c" stays bare, while an %%o left open runs to the end
    // of the text. %%d decodes to one character, so the underline after it starts one degree sign
    // along. Mirroring flips the sign of x or of y, not the length.
    const struct {
        const char* name;
        const wchar_t* text;
        TextLineStyle style;
        std::vector<Segment> expected;  // worked out below from the line measure
    } cases[] = {
        {"underline of the first word", L"%%uab%%uc", plain, {{0.0, -0.4, advanceOf(L"ab", plain), -0.4}}},
        {"overline left on to the end", L"ab%%ocd", plain,
         {{advanceOf(L"ab", plain), 2.4, advanceOf(L"abcd", plain), 2.4}}},
        {"mirrored in x: towards -x", L"%%uab", backward, {{0.0, -0.4, -advanceOf(L"ab", backward), -0.4}}},
        {"mirrored in y: the underline above", L"%%uab", upsideDown, {{0.0, 0.4, advanceOf(L"ab", upsideDown), 0.4}}},
        {"after a decoded character", L"%%d%%uX", plain,
         {{advanceOf(L"\u00B0", plain), -0.4, advanceOf(L"\u00B0X", plain), -0.4}}},
    };
    const Font& font = findFont(kSans);
    for (const auto& c : cases) {
        std::u32string chars;
        std::vector<DrawnLineSpan> lines;
        // Decoding yields the characters to draw and the spans the lines cover among them; the
        // marks need both, as a span's ends are found from the characters' advances.
        decodeDrawnChars(c.text, chars, lines);
        std::vector<PathCommand> path;
        appendLineMarks(font, chars, c.style, lines, PlanAffine{}, path);
        const std::vector<Segment> got = segmentsOf(path);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x0, c.expected[i].x0, 1e-12) << c.name;
            EXPECT_NEAR(got[i].x1, c.expected[i].x1, 1e-12) << c.name;
            EXPECT_NEAR(got[i].y0, c.expected[i].y0, 1e-12) << c.name;
            EXPECT_NEAR(got[i].y1, c.expected[i].y1, 1e-12) << c.name;
        }
    }
}

TEST(TextLines, ParagraphLinesFollowTheirCodesAndGroups)
{
    const Font& font = findFont(kSans);
    const TextLineStyle unit{1.0, 1.0, 0.0, false, false};
    // At height 1.0 the heights are the plain ratios: -0.2 under, 0.5 through, 1.2 over. The
    // strike has no closing code and ends with its group's brace; in the last case only the "1"
    // before the stack is underlined.
    const struct {
        const char* name;
        const wchar_t* contents;
        double y;  // above the first baseline
        double x0, x1;
    } cases[] = {
        {"underline ended by its code", L"\\Lab\\lc", -0.2, 0.0, advanceOf(L"ab", unit)},
        {"strike ended by the group", L"{\\Kab}c", 0.5, 0.0, advanceOf(L"ab", unit)},
        {"overline after plain text", L"ab\\Ocd", 1.2, advanceOf(L"ab", unit), advanceOf(L"abcd", unit)},
        {"a stack takes no line", L"\\L1\\S1/2;", -0.2, 0.0, advanceOf(L"1", unit)},
    };
    for (const auto& c : cases) {
        const MTextLayout layout = layoutMText(font, c.contents, 1.0, 0.0, 1.0, 1.0);
        ASSERT_FALSE(layout.lines.empty()) << c.name;
        std::vector<PathCommand> path;
        appendParagraphMarks(layout, layout.actualWidth, 0, PlanAffine{}, path);
        const std::vector<Segment> got = segmentsOf(path);
        ASSERT_EQ(got.size(), 1u) << c.name;
        // Marks are placed in the paragraph's own coordinates, so the first line's baseline is
        // added to each expected height.
        const double baseline = layout.lines.front().baselineY;
        EXPECT_NEAR(got[0].x0, c.x0, 1e-12) << c.name;
        EXPECT_NEAR(got[0].x1, c.x1, 1e-12) << c.name;
        EXPECT_NEAR(got[0].y0, baseline + c.y, 1e-12) << c.name;
        EXPECT_NEAR(got[0].y1, baseline + c.y, 1e-12) << c.name;
    }
}

TEST(TextLines, TheCodesChangeNoBox)
{
    const Font& font = findFont(kSans);
    const TextLineStyle style{2.5, 1.0, 0.0, false, false};
    // Compared exactly, without a tolerance: the codes must add nothing to the measure, even where
    // they split the text into several runs.
    const TextLineBox lined = measureTextLine(font, L"%%uab%%u%%ocd%%o", style);
    const TextLineBox plain = measureTextLine(font, L"abcd", style);
    EXPECT_EQ(lined.xMin, plain.xMin);
    EXPECT_EQ(lined.xMax, plain.xMax);
    EXPECT_EQ(lined.yMin, plain.yMin);
    EXPECT_EQ(lined.yMax, plain.yMax);
    // Covers a line ended by its group, one ended by its code and one left open.
    const MTextSize withLines = measureMText(font, L"{\\Lab}\\Kc\\k\\Od", 2.5, 0.0, 1.0, 1.0);
    const MTextSize without = measureMText(font, L"abcd", 2.5, 0.0, 1.0, 1.0);
    EXPECT_EQ(withLines.actualWidth, without.actualWidth);
    EXPECT_EQ(withLines.actualHeight, without.actualHeight);
}

class TextLinesInPictures : public qvtest::HostFixture {};

// A drawing's texts with lines get a stroked shape of their own beside their glyphs;
// texts without get none.
TEST_F(TextLinesInPictures, OnlyTextsWithLinesGetThem)
{
    loadFixture("render_codes.json");
    const Scene scene = buildScene(DrawingView::current(db()));
    std::vector<std::string> lined;
    // Each entry is handle, kind and number of segments, so "405 MTEXT 3" is one shape holding
    // three lines. Comparing the whole list also fails on a text that should have no lines, or on
    // a changed order.
    for (const Shape& s : scene.shapes)
        if (s.role == ShapeRole::TextLines)
            lined.push_back(s.handle + " " + s.kind + " " + std::to_string(segmentsOf(s.path).size()));
    // 405: underline, overline, strike; 406: its underline and its overline.
    EXPECT_EQ(lined, (std::vector<std::string>{"405 MTEXT 3", "406 TEXT 2"}));
}

}  // namespace
}  // namespace qvsim
