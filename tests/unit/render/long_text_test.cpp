// Long texts draw in time linear in their glyphs: the glyph path grows geometrically
// whatever the number of glyphs appended, and every glyph of a long paragraph is drawn.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene.h"
#include "hostsim/render/scene_builder.h"
#include "tests/support/drawing_text.h"
#include "tests/support/host_fixture.h"

namespace {

TEST(GlyphPaths, GrowGeometricallyWhenGlyphsAreAppendedOneByOne)
{
    // Each reallocation copies the whole path: a reallocation per glyph makes a text
    // of n glyphs cost n squared.
    const std::vector<qvsim::PathCommand> glyph(24);
    std::vector<qvsim::PathCommand> path;
    std::set<std::size_t> capacities;
    for (int i = 0; i < 12000; ++i) {
        qvsim::appendMapped(glyph, qvsim::PlanAffine{}, path);
        capacities.insert(path.capacity());
    }
    EXPECT_EQ(path.size(), 12000u * glyph.size());
    EXPECT_LT(capacities.size(), 64u) << "reallocations while appending 12,000 glyphs";
}

class LongParagraph : public qvtest::HostFixture {};

TEST_F(LongParagraph, TwelveThousandCharactersAreAllDrawn)
{
    std::string contents;
    const std::string words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing"};
    for (std::size_t i = 0; contents.size() < 12000; ++i)
        contents += words[i % 7] + " ";
    contents.resize(12000);
    qvsim::Database& db = qvtest::openDrawingText(qvtest::drawingText(qvtest::mtextEntity("1A", contents, 0, 0, 200, 2.5)));

    const qvsim::Scene scene = qvsim::buildScene(qvsim::DrawingView::current(db));
    const qvsim::Font& font = qvsim::findFont(qvsim::FontSpec{"DejaVuSans.ttf", ""});
    std::size_t expected = 0;
    for (char c : contents)
        expected += font.outline(static_cast<char32_t>(c)).size();
    std::size_t drawn = 0;
    for (const qvsim::Shape& s : scene.shapes)
        if (s.handle == "1A" && s.role == qvsim::ShapeRole::Glyphs)
            drawn += qvsim::shapeOutline(s).size();
    EXPECT_EQ(drawn, expected) << "path commands of every glyph of the paragraph";
    expectNothingHeld();
}

}  // namespace
