// The drawing before its last commands, as pictures see it: taken from the undo
// journals, it must equal the drawing as it was, whatever the commands did to it.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"
#include "hostsim/render/drawing_view.h"
#include "hostsim/render/render_svg.h"
#include "hostsim/render/scene_builder.h"
#include "hostsim/render/svg_writer.h"
#include "render_test_helpers.h"
#include "tests/support/host_fixture.h"

namespace {

using render_test::asCommand;
using render_test::changeText;

std::string pictureOf(const qvsim::DrawingView& view)
{
    const qvsim::Scene scene = qvsim::buildScene(view);
    return qvsim::writeSvg({qvsim::SvgPanel{&scene, ""}}, qvsim::SvgLook{});
}

class BeforeAfter : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        original = pictureOf(qvsim::DrawingView::current(loadFixture("render_texts.json")));
    }

    void scaleCentreText()
    {
        asCommand([&] {
            changeText(idOf("305"), [](QvDbText& t) {
                EXPECT_EQ(t.transformBy(QvGeMatrix3d::scaling(2.0, t.alignmentPoint())), Qvhx::eOk);
            });
        });
    }
    std::string now() const { return pictureOf(qvsim::DrawingView::current(db())); }
    std::string back(std::size_t commands, std::size_t expectBack) const
    {
        const qvsim::DrawingView view = qvsim::DrawingView::beforeCommands(db(), commands);
        EXPECT_EQ(view.commandsBack(), expectBack);
        return pictureOf(view);
    }

    std::string original;
};

TEST_F(BeforeAfter, WithoutCommandsBeforeIsNow)
{
    EXPECT_EQ(back(1, 0), original);
}

TEST_F(BeforeAfter, ChangedObjectsShowTheirEarlierState)
{
    scaleCentreText();
    ASSERT_NE(now(), original);
    EXPECT_EQ(back(1, 1), original);
}

// Objects a command adds are not in the earlier drawing; objects it erases are, and so
// is an attribute's earlier text inside a block reference.
TEST_F(BeforeAfter, AddedErasedAndNestedObjectsAsTheyWere)
{
    asCommand([&] {
        auto line = qvsim::newRecord(qvsim::EntityKind::Line);
        qvsim::asLineRecord(*line).end = QvGePoint3d(200.0, 200.0, 0.0);  // widens the extents too
        ASSERT_NE(db().appendToModelSpace(std::move(line)), nullptr);
        db().setErased(*db().findByHandle(0x30C), true);
        changeText(idOf("31D"), [](QvDbText& t) { EXPECT_EQ(t.setTextString(L"Storage room"), Qvhx::eOk); });
    });
    ASSERT_NE(now(), original);
    EXPECT_EQ(back(1, 1), original);
}

TEST_F(BeforeAfter, GoesBackOverSeveralCommandsAndFollowsUndo)
{
    scaleCentreText();
    const std::string afterFirst = now();
    asCommand([&] {
        changeText(idOf("305"), [](QvDbText& t) { EXPECT_EQ(t.setHeight(1.0), Qvhx::eOk); });
        changeText(idOf("304"), [](QvDbText& t) { EXPECT_EQ(t.setTextString(L"Moved"), Qvhx::eOk); });
    });
    EXPECT_EQ(back(1, 1), afterFirst);
    EXPECT_EQ(back(2, 2), original);  // 305 touched twice: its oldest state wins
    EXPECT_EQ(back(qvsim::RenderOptions::kAllCommands, 2), original);
    EXPECT_EQ(back(5, 2), original);

    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_EQ(now(), afterFirst);
    EXPECT_EQ(back(1, 1), original);  // the undone command is no longer the last
}

TEST_F(BeforeAfter, PictureHasBothPanelsOnOneScale)
{
    scaleCentreText();
    qvsim::RenderOptions options;
    options.beforeAfter = true;
    std::size_t used = 99;
    const std::string svg = qvsim::renderDrawingSvgText(render_test::currentDoc(), options, &used);
    EXPECT_EQ(used, 1u);
    const auto before = svg.find("<g id=\"before\">"), after = svg.find("<g id=\"after\">");
    ASSERT_NE(before, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(before, after);
    // The frame line 300 is untouched: on one scale, and with the panels stacked (the
    // drawing is wider than tall), it starts at the same x in both.
    auto lineAt = [&](std::size_t from) {
        const auto p = svg.find("data-handle=\"300\"", from);
        const auto d = svg.find("d=\"M", p);
        return svg.substr(d + 4, svg.find(' ', d) - d - 4);
    };
    EXPECT_EQ(lineAt(before), lineAt(after));
}

}  // namespace
