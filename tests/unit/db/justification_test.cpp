// Single-line text keeps its points consistent with its justification when closed after
// a change, for all fifteen justifications, in a plain and in a tilted plane: checked
// against the host's own text box (qvedTextBox), as a module would measure it.
#include <gtest/gtest.h>

#include <cmath>

#include "host/qved.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/coords.h"
#include "list_snapshot.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks that closing a changed QvDbText recomputes the values its justification does not fix.
// checkAllFifteen() gives one text each pair of modes in turn, closes it and reopens it for
// reading. It then takes the box from textBox(), asks pinnedPoint() which spot of it is anchored,
// and checks that this spot lands on the alignment point. Points are set in world coordinates but
// compared in the text's own system, so the same numbers serve for any plane. The points settle in
// close(), so a check must come after it.
class Justification : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
};

struct Pair {
    int h, v;
};
// The horizontal modes 0 to 2 combine with the vertical modes 0 to 3, while 3 (aligned), 4
// (middle) and 5 (fit) appear with vertical mode 0 only: 3 * 4 + 3 = 15.
const Pair kFifteen[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {1, 1},
                         {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}};

// Corners relative to the text's start and before its rotation, so they cannot be compared with
// drawing points directly.
struct Box {
    QvGePoint3d lowerLeft, upperRight;
};

// Measures the text as it is stored now, so call it after the change has been closed. The list is
// released here and the box is returned by value.
Box textBox(QvDbObjectId id)
{
    EntityName name = {0, 0};
    qvdbGetXelName(name, id);
    resbuf* list = qvdbEntGet(name);
    Box box;
    EXPECT_EQ(qvedTextBox(list, box.lowerLeft, box.upperRight), ResultNormal);
    qvutRelRb(list);
    return box;
}

// The point a justification pins, in the text's unrotated frame relative to its start.
void pinnedPoint(const Box& b, double height, int h, int v, double& x, double& y)
{
    const double x1 = b.lowerLeft.x, x2 = b.upperRight.x, y1 = b.lowerLeft.y, y2 = b.upperRight.y;
    // Aligned and fit texts reach their alignment point with the far end of the baseline, hence y
    // is 0.
    if (h == 3 || h == 5) {
        x = x2;
        y = 0.0;
        return;
    }
    // Middle takes the centre of the measured box in both directions, unlike the pair (1, 2),
    // which takes half the text height.
    if (h == 4) {
        x = (x1 + x2) / 2;
        y = (y1 + y2) / 2;
        return;
    }
    x = h == 0 ? 0.0 : h == 1 ? (x1 + x2) / 2 : x2;
    // Bottom follows the measured box, but middle and top count from the baseline by text height:
    // with a height of 2.5 they pin y at 1.25 and 2.5.
    y = v == 0 ? 0.0 : v == 1 ? y1 : v == 2 ? height / 2 : height;
}

void checkAllFifteen(QvDbObjectId id, const QvGeVector3d& normal, double rotation)
{
    const QvGeMatrix3d toOwn = qvsim::worldToEntity(normal), toWorld = qvsim::entityToWorld(normal);
    QvGePoint3d start(10, 20, 3), target(40, 30, 3);  // in the text's own system
    start.transformBy(toWorld);
    target.transformBy(toWorld);

    for (const Pair& pair : kFifteen) {
        SCOPED_TRACE(testing::Message() << "(" << pair.h << ", " << pair.v << ")");
        QvDbText* text = nullptr;
        ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
        // All properties are set again for each pair, because an aligned or fit round leaves the
        // text with another rotation and another height or width factor.
        text->setNormal(normal);
        text->setRotation(rotation);
        text->setHeight(2.5);
        text->setWidthFactor(1.0);
        text->setPosition(start);
        text->setHorizontalMode(static_cast<QvDb::TextHorzMode>(pair.h));
        text->setVerticalMode(static_cast<QvDb::TextVertMode>(pair.v));
        text->setAlignmentPoint(target);
        ASSERT_EQ(text->close(), Qvhx::eOk);

        ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
        QvGePoint3d p = text->position(), a = text->alignmentPoint();
        const double height = text->height(), widthFactor = text->widthFactor(), angle = text->rotation();
        text->close();
        p.transformBy(toOwn);
        a.transformBy(toOwn);
        EXPECT_NEAR(p.z, 3.0, 1e-9) << "the points stay in the text's plane";

        // Left/baseline text is anchored at its position, so the checks on the alignment point
        // below do not apply.
        if (pair.h == 0 && pair.v == 0) {
            EXPECT_NEAR(p.x, 10, 1e-9) << "left/baseline stays at its position";
            EXPECT_NEAR(p.y, 20, 1e-9);
            continue;
        }
        EXPECT_NEAR(a.x, 40, 1e-9) << "the alignment point is where it was set";
        EXPECT_NEAR(a.y, 30, 1e-9);
        if (pair.h == 3 || pair.h == 5) {
            EXPECT_NEAR(p.x, 10, 1e-9) << "aligned and fit keep their start";
            EXPECT_NEAR(p.y, 20, 1e-9);
            // The span from (10, 20) to (40, 30) is 30 across and 10 up, and its angle replaces
            // the rotation that was passed in.
            EXPECT_NEAR(angle, std::atan2(10.0, 30.0), 1e-12) << "the rotation follows the span";
            // Both stretch the text over the span: aligned changes the height and keeps the width
            // factor, fit does the reverse.
            if (pair.h == 3) {
                EXPECT_DOUBLE_EQ(widthFactor, 1.0);
                EXPECT_NE(height, 2.5);
            } else {
                EXPECT_DOUBLE_EQ(height, 2.5);
                EXPECT_NE(widthFactor, 1.0);
            }
        } else {
            EXPECT_NEAR(angle, rotation, 1e-12);
        }
        // The start plus the turned box point is the alignment point.
        double x = 0, y = 0;
        pinnedPoint(textBox(id), height, pair.h, pair.v, x, y);
        // Turns the pinned point by the text's angle and adds the start, which must give the
        // alignment point in the text's own system.
        EXPECT_NEAR(p.x + x * std::cos(angle) - y * std::sin(angle), a.x, 1e-7);
        EXPECT_NEAR(p.y + x * std::sin(angle) + y * std::cos(angle), a.y, 1e-7);
    }
    qvtest::expectNothingHeld();
}

TEST_F(Justification, FifteenPairsInThePlanOfTheWorld) { checkAllFifteen(idOf("1A"), {0, 0, 1}, 0.4); }

// 5.9 radians is just under a full turn, so the rotation must come back as 5.9 and not as the
// equal angle of about -0.38.
TEST_F(Justification, FifteenPairsInATiltedPlane) { checkAllFifteen(idOf("1A"), QvGeVector3d(0.3, -0.2, 0.9).normal(), 5.9); }

TEST_F(Justification, OnlyAChangeSettlesThePoints)
{
    // 1B is middle-centred. A change of its string moves the position, never the
    // alignment point; a setPosition of a text anchored at its alignment point is undone.
    const QvDbObjectId id = idOf("1B");
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    // Both points are copied now, since the object may not be used once it is closed.
    const QvGePoint3d before = text->position(), anchor = text->alignmentPoint();
    text->setTextString(L"Centered and longer");
    text->close();
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(text->alignmentPoint(), anchor);
    EXPECT_GT(before.distanceTo(text->position()), 1.0);
    const QvGePoint3d settled = text->position();
    text->setPosition(QvGePoint3d(-500, -500, 0));
    text->close();
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    // The position given by setPosition() is replaced on close by the one computed from the
    // unchanged alignment point.
    EXPECT_TRUE(text->position().isEqualTo(settled, QvGeTol{1e-9, 1e-9}));
    text->close();

    // Closing without a change recomputes nothing, even where the points disagree.
    auto& rec = qvsim::asTextRecord(*qvsim::resolveObjectId(id));
    // Writing to the record directly goes round the setters, so the next open and close see no
    // change and must leave (7, 7, 0) alone.
    rec.position = QvGePoint3d(7, 7, 0);
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    text->close();
    EXPECT_EQ(rec.position, QvGePoint3d(7, 7, 0));
}

TEST_F(Justification, LeftTextKeepsItsUnusedAlignmentPoint)
{
    const QvDbObjectId id = idOf("1A");
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    // Left/baseline text does not use this point, yet the value must survive the close and must
    // not pull the position along.
    text->setAlignmentPoint(QvGePoint3d(99, 98, 0));
    text->setTextString(L"Goodbye");
    text->close();
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(text->position(), QvGePoint3d(10, 20, 0));
    EXPECT_EQ(text->alignmentPoint(), QvGePoint3d(99, 98, 0));
    text->close();

    // This text was never added to a drawing, so the test deletes it itself instead of closing it.
    auto* fresh = new QvDbText();
    EXPECT_EQ(fresh->alignmentPoint(), QvGePoint3d::kOrigin) << "a new text's alignment point is the origin";
    delete fresh;
}

}  // namespace
