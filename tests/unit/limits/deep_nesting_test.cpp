// Block references nested deeper than any fixed limit: a text at the bottom of a chain
// of blocks is drawn, picked and seen by selection, and a long chain loads, draws and
// picks on a small stack, and is refused when its last block refers back to its first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostsim/cmdline/nested_pick.h"
#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene_builder.h"
#include "tests/support/drawing_text.h"
#include "small_stack.h"
#include "tests/support/host_fixture.h"

namespace {

// The innermost text "2B" of a chain of `depth` blocks under the reference "1A" at the
// origin: each nested reference sits at (1, 0) in its container, so the text stands at
// (depth - 1, 0) in the world.
std::string chainDrawing(std::size_t depth)
{
    return qvtest::drawingText(qvtest::insertEntity("1A", "N0", 0, 0),
                               qvtest::nestedBlocks(depth, qvtest::textEntity("2B", "deep", 0, 0, 2.5)));
}

const qvsim::Shape* glyphsOf(const qvsim::Scene& scene, const std::string& handle)
{
    for (const qvsim::Shape& s : scene.shapes)
        if (s.handle == handle && s.role == qvsim::ShapeRole::Glyphs)
            return &s;
    return nullptr;
}

class DeepNesting : public qvtest::HostFixture {};

TEST_F(DeepNesting, TheInnermostTextIsDrawnPickedAndSelected)
{
    // 64 was once the deepest a text was drawn or picked at, with nothing said.
    for (std::size_t depth : {1u, 64u, 65u, 66u, 1000u}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        qvsim::Database& db = qvtest::openDrawingText(chainDrawing(depth));
        const double x = static_cast<double>(depth - 1);

        const qvsim::Scene scene = qvsim::buildScene(qvsim::DrawingView::current(db));
        const qvsim::Shape* glyphs = glyphsOf(scene, "2B");
        ASSERT_TRUE(glyphs && !glyphs->glyphs.empty()) << "not drawn";
        const std::vector<qvsim::PathCommand> ink = qvsim::shapeOutline(*glyphs);
        ASSERT_FALSE(ink.empty()) << "not drawn";
        EXPECT_GE(ink.front().x, x - 0.5) << "drawn in the wrong place";
        EXPECT_LE(ink.front().x, x + 8.0) << "drawn in the wrong place";

        const qvsim::NestedPick pick = qvsim::pickNested(db, {x + 0.5, 1.0}, 0.1);
        EXPECT_EQ(pick.entity, idOf("2B")) << "not picked";
        EXPECT_EQ(pick.containers.size(), depth);
        if (!pick.containers.empty()) {
            EXPECT_EQ(pick.containers.back(), idOf("1A")) << "outermost container last";
        }
        EXPECT_NEAR(pick.blockToWorld.entry[0][3], x, 1e-9);

        const qvsim::Outline outline = qvsim::worldOutline(idOf("1A"), QvGeMatrix3d::kIdentity);
        ASSERT_EQ(outline.pieces.size(), 1u) << "what selection sees of the reference";
        EXPECT_NEAR(outline.pieces[0].points[0].x, x, 0.5);
        expectNothingHeld();
    }
}

TEST_F(DeepNesting, LongChainsLoadAndDrawWithoutRecursionAndACycleThroughThemIsRefused)
{
    // Work that recursed once per block would need well over a megabyte of stack for
    // this chain (it overflowed 8 MB at 45,000 blocks); here it has a few hundred KB.
    constexpr std::size_t kDepth = 10'000;
    constexpr std::size_t kStack = 384 * 1024;
    const std::string chain = chainDrawing(kDepth);
    // The last block refers back to the first: every block then holds itself.
    const std::string cycle = qvtest::drawingText(
        qvtest::insertEntity("1A", "N0", 0, 0), qvtest::nestedBlocks(kDepth, qvtest::insertEntity("2B", "N0", 0, 0)));
    std::unique_ptr<qvsim::Database> loaded, refused;
    std::string error, cycleError;
    bool loads = false, cycleLoads = true;
    qvsim::Scene scene;
    qvsim::NestedPick pick;
    ASSERT_TRUE(limits_test::runOnSmallStack(kStack, [&] {
        loads = qvsim::loadDrawingString(chain, loaded, error);
        if (loads) {
            scene = qvsim::buildScene(qvsim::DrawingView::current(*loaded));
            pick = qvsim::pickNested(*loaded, {kDepth - 0.5, 1.0}, 0.1);
        }
        cycleLoads = qvsim::loadDrawingString(cycle, refused, cycleError);
    }));
    ASSERT_TRUE(loads) << error;
    EXPECT_EQ(loaded->blocks().size(), kDepth);
    EXPECT_TRUE(glyphsOf(scene, "2B")) << "the innermost text is not drawn";
    EXPECT_EQ(pick.containers.size(), kDepth) << "the innermost text is not picked";
    EXPECT_FALSE(cycleLoads);
    EXPECT_NE(cycleError.find("block \"N" + std::to_string(kDepth - 1) +
                              "\": holds a reference to block \"N0\", which holds this block again"),
              std::string::npos)
        << cycleError;
}

TEST_F(DeepNesting, JsonNestedToItsLimitLoadsOnASmallStackAndDeeperIsRefused)
{
    // The reader recurses once per array or object, as far as the limit of 256 levels:
    // a few hundred KB of stack is enough for that, and deeper input stops at the limit.
    constexpr std::size_t kStack = 384 * 1024;
    auto nestedIn = [](std::size_t depth) {
        return "{\"format\": \"qvhx-drawing\", \"version\": 1, \"comment\": " + std::string(depth, '[') +
               std::string(depth, ']') + ", \"entities\": []}";
    };
    const std::string deepest = nestedIn(255), tooDeep = nestedIn(100'000);  // the drawing itself is a level
    std::unique_ptr<qvsim::Database> loaded, refused;
    std::string error, tooDeepError;
    bool loads = false, tooDeepLoads = true;
    ASSERT_TRUE(limits_test::runOnSmallStack(kStack, [&] {
        loads = qvsim::loadDrawingString(deepest, loaded, error);
        tooDeepLoads = qvsim::loadDrawingString(tooDeep, refused, tooDeepError);
    }));
    EXPECT_TRUE(loads) << error;
    EXPECT_FALSE(tooDeepLoads);
    EXPECT_NE(tooDeepError.find("nested deeper than 256 levels"), std::string::npos) << tooDeepError;
}

}  // namespace
