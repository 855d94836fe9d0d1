// What the renderer draws, checked against what the host measures: glyph outlines fill
// each text's measured box, block references show attributes and not definitions,
// tilted text is projected onto the plan, and drawing leaves the drawing untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/glyph_outline.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/render_svg.h"
#include "hostsim/render/scene_builder.h"
#include "render_test_helpers.h"
#include "tests/support/host_fixture.h"

namespace {

using qvsim::PlanPoint;
using qvsim::Shape;
using qvsim::ShapeRole;

class PictureGeometry : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("render_texts.json");
        scene = qvsim::buildScene(qvsim::DrawingView::current(db()));
    }

    std::vector<const Shape*> shapes(const std::string& handle, ShapeRole role) const
    {
        std::vector<const Shape*> found;
        for (const Shape& s : scene.shapes)
            if (s.handle == handle && s.role == role)
                found.push_back(&s);
        return found;
    }
    const Shape& only(const std::string& handle, ShapeRole role) const
    {
        const auto found = shapes(handle, role);
        EXPECT_EQ(found.size(), 1u) << handle;
        static const Shape none;
        return found.empty() ? none : *found.front();
    }

    qvsim::Scene scene;
};

PlanPoint corner(const Shape& box, int i) { return {box.path.at(i).x, box.path.at(i).y}; }

struct Axis {
    double x = 0.0, y = 0.0;
};
Axis unit(PlanPoint from, PlanPoint to)
{
    const double dx = to.x - from.x, dy = to.y - from.y, l = std::hypot(dx, dy);
    return {dx / l, dy / l};
}
double along(PlanPoint p, Axis a) { return p.x * a.x + p.y * a.y; }

// Ink extent of the glyphs along the box's two edge directions, against the box's own.
struct Fit {
    qvsim::Extent inkU, inkV;
    double boxU0, boxU1, boxV0, boxV1, size;
};
Fit fitOf(const Shape& glyphs, const Shape& box)
{
    const PlanPoint c0 = corner(box, 0), c1 = corner(box, 1), c3 = corner(box, 3);
    const Axis u = unit(c0, c1), v = unit(c0, c3);
    Fit f;
    const std::vector<qvsim::PathCommand> ink = qvsim::shapeOutline(glyphs);
    f.inkU = qvsim::outlineExtent(ink, u.x, u.y);
    f.inkV = qvsim::outlineExtent(ink, v.x, v.y);
    f.boxU0 = along(c0, u);
    f.boxU1 = along(c1, u);
    f.boxV0 = along(c0, v);
    f.boxV1 = along(c3, v);
    f.size = std::max(std::hypot(c1.x - c0.x, c1.y - c0.y), std::hypot(c3.x - c0.x, c3.y - c0.y));
    return f;
}

// Single-line texts lying flat in the plan (normal +z or -z): every look the renderer
// draws. The ink must reach each side of the box the host measures, or the drawn
// glyphs and the host's box (what the commands work with) disagree.
TEST_F(PictureGeometry, GlyphsFillTheBoxTheHostMeasures)
{
    const char* const texts[] = {
        "304",  // left
        "305",  // centre
        "306",  // right
        "307",  // middle
        "308",  // top right, turned 30 degrees
        "309",  // bottom centre
        "30A",  // aligned (height from the span)
        "30B",  // fit (width factor from the span), turned
        "30C",  // backward
        "30D",  // upside down
        "30E",  // width factor, oblique, %% codes
        "30F",  // normal -z: seen mirrored in the plan
        "31D", "31F",  // attributes of block references, one turned and scaled
    };
    for (const char* h : texts) {
        SCOPED_TRACE(h);
        const Fit f = fitOf(only(h, ShapeRole::Glyphs), only(h, ShapeRole::TextBox));
        ASSERT_FALSE(f.inkU.empty);
        const double tol = 1e-6 * f.size;
        EXPECT_NEAR(f.inkU.min, std::min(f.boxU0, f.boxU1), tol);
        EXPECT_NEAR(f.inkU.max, std::max(f.boxU0, f.boxU1), tol);
        EXPECT_NEAR(f.inkV.min, std::min(f.boxV0, f.boxV1), tol);
        EXPECT_NEAR(f.inkV.max, std::max(f.boxV0, f.boxV1), tol);
    }
}

// Paragraph boxes run from the first line's cap height down to the lowest glyph and
// across the widest line: ascenders may rise above the box, nothing else leaves it.
TEST_F(PictureGeometry, ParagraphGlyphsStayInTheirBox)
{
    for (const char* h : {"312", "313", "314"}) {
        SCOPED_TRACE(h);
        const Fit f = fitOf(only(h, ShapeRole::Glyphs), only(h, ShapeRole::TextBox));
        ASSERT_FALSE(f.inkU.empty);
        const double tol = 1e-6 * f.size;
        EXPECT_GE(f.inkU.min, f.boxU0 - tol);
        EXPECT_LE(f.inkU.max, f.boxU1 + tol);
        EXPECT_NEAR(f.inkV.min, f.boxV0, tol);  // the lowest glyph is the box's bottom
    }
}

TEST_F(PictureGeometry, JustificationPointsAreThePointsTheTextIsPinnedAt)
{
    // Left/baseline: the position; centre: the alignment point; aligned and fit: the
    // position, with the far end marked as well; paragraphs: the location.
    EXPECT_NEAR(only("304", ShapeRole::JustPoint).at.x, 5.0, 1e-9);
    EXPECT_NEAR(only("305", ShapeRole::JustPoint).at.x, 45.0, 1e-9);
    EXPECT_NEAR(only("30A", ShapeRole::JustPoint).at.x, 5.0, 1e-9);
    EXPECT_NEAR(only("30A", ShapeRole::AlignmentPoint).at.x, 35.0, 1e-9);
    EXPECT_NEAR(only("30B", ShapeRole::AlignmentPoint).at.y, 62.0, 1e-9);
    EXPECT_NEAR(only("312", ShapeRole::JustPoint).at.y, 25.0, 1e-9);
    EXPECT_TRUE(shapes("304", ShapeRole::AlignmentPoint).empty());
}

TEST_F(PictureGeometry, BlockReferencesShowAttributesAndNotDefinitions)
{
    // TAG's outline (317) and the MARK nested in it (315) appear once per reference.
    EXPECT_EQ(shapes("317", ShapeRole::Line).size(), 2u);
    EXPECT_EQ(shapes("315", ShapeRole::Line).size(), 2u);
    // The ATTDEF of the block is not drawn; the references' attributes are.
    for (const Shape& s : scene.shapes)
        EXPECT_NE(s.handle, "31B") << "a definition inside a block was drawn";
    EXPECT_FALSE(only("31D", ShapeRole::Glyphs).glyphs.empty());
    EXPECT_FALSE(only("31F", ShapeRole::Glyphs).glyphs.empty());
    // The second reference is turned 20 degrees: its outline's first side runs that way.
    const auto outlines = shapes("317", ShapeRole::Line);
    const Shape& turned = *outlines[1];
    const double angle = std::atan2(turned.path[1].y - turned.path[0].y, turned.path[1].x - turned.path[0].x);
    EXPECT_NEAR(angle, 20.0 * std::acos(-1.0) / 180.0, 1e-9);
}

// A model-space ATTDEF shows its tag, kept at its justification: this one is centred,
// so the tag's ink is centred on the alignment point although the tag is longer than
// the default value the host measures.
TEST_F(PictureGeometry, ModelSpaceAttributeDefinitionShowsItsTagInPlace)
{
    const Shape& glyphs = only("311", ShapeRole::Glyphs);
    const qvsim::Extent x = qvsim::outlineExtent(qvsim::shapeOutline(glyphs), 1.0, 0.0);
    ASSERT_FALSE(x.empty);
    EXPECT_NEAR(0.5 * (x.min + x.max), 104.0, 1e-6);
    const Shape& box = only("311", ShapeRole::TextBox);
    EXPECT_GT(x.max - x.min, corner(box, 1).x - corner(box, 0).x);  // "MODEL_TAG" is wider than "default"
}

TEST_F(PictureGeometry, TiltedTextIsProjectedOntoThePlan)
{
    // Normal (0, -0.6, 0.8): the text's x axis stays world x, its y axis is (0, 0.8, 0.6),
    // so on the plan the box keeps its length and shows 0.8 of its height.
    const QvDbImpObject* r = db().findByHandle(0x310);
    ASSERT_NE(r, nullptr);
    const qvsim::TextLineBox measured = qvsim::measureTextRecord(qvsim::asTextRecord(*r), &db());
    const Shape& box = only("310", ShapeRole::TextBox);
    const PlanPoint c0 = corner(box, 0), c1 = corner(box, 1), c3 = corner(box, 3);
    EXPECT_NEAR(c1.x - c0.x, measured.xMax - measured.xMin, 1e-9);
    EXPECT_NEAR(c1.y - c0.y, 0.0, 1e-9);
    EXPECT_NEAR(c3.y - c0.y, 0.8 * (measured.yMax - measured.yMin), 1e-9);
    EXPECT_NEAR(c3.x - c0.x, 0.0, 1e-9);
}

TEST_F(PictureGeometry, DrawingOpensNothingAndChangesNothing)
{
    std::string before, after, error;
    ASSERT_TRUE(qvsim::saveDrawingString(db(), before, error)) << error;
    const std::size_t journals = db().undoState().done.size();
    qvsim::RenderOptions options;
    options.beforeAfter = true;
    const std::string first = qvsim::renderDrawingSvgText(render_test::currentDoc(), options);
    const std::string second = qvsim::renderDrawingSvgText(render_test::currentDoc(), options);
    ASSERT_TRUE(qvsim::saveDrawingString(db(), after, error)) << error;
    EXPECT_EQ(before, after);
    EXPECT_EQ(first, second) << "the same drawing must give the same picture";
    EXPECT_EQ(db().openCount, 0);
    EXPECT_EQ(db().undoState().done.size(), journals);
    expectNothingHeld();
}

TEST_F(PictureGeometry, EmptyDrawingGivesABlankPicture)
{
    newDocument();
    const std::string svg = qvsim::renderDrawingSvgText(render_test::currentDoc(), qvsim::RenderOptions{});
    EXPECT_NE(svg.find("<svg "), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

}  // namespace
