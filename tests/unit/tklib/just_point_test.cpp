// Justification points of every kind for every pair, against points worked out from the box.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/tklib/tklib_drawing.h"

using namespace tklibtest;

namespace {

constexpr double kTol = 1e-9;

class JustPoint : public TklibDrawing {
protected:
    // Where pair `p` pins a single-line text whose box stays where it is now: the
    // host's box gives the offsets in the text's frame (left at the start point, center
    // and right by the box, middle the box's centre; baseline at the start point,
    // bottom the box's bottom, middle and top half and all of the text height), and
    // the toolkit's corners place that frame in the world.
    QvGePoint3d expectedTextPoint(QvDbObjectId id, Pair p)
    {
        QvGePoint3d lo, hi;
        hostTextBox(id, lo, hi);
        double height = 0.0;
        EXPECT_TRUE(getTextHeight(id, height));
        const TextCorners c = cornersOf(id);
        const QvGePoint3d c0 = ucsToWorld(c[0]), c1 = ucsToWorld(c[1]), c3 = ucsToWorld(c[3]);
        const QvGeVector3d along = (c1 - c0).normal(), up = (c3 - c0).normal();
        const QvGePoint3d start = c0 - along * lo.x - up * lo.y;
        double x = 0.0, y = 0.0;
        if (p.h == 1 || p.h == 4)
            x = 0.5 * (lo.x + hi.x);
        else if (p.h == 2)
            x = hi.x;
        if (p.h == 4)
            y = 0.5 * (lo.y + hi.y);
        else if (p.v == 1)
            y = lo.y;
        else if (p.v == 2)
            y = 0.5 * height;
        else if (p.v == 3)
            y = height;
        return start + along * x + up * y;
    }

    // The box point an attachment names: its column runs from the top-left corner
    // towards the top-right, its row down towards the bottom-left.
    static QvGePoint3d attachmentPoint(const QvGePoint3d& topLeft, const QvGePoint3d& topRight,
                                       const QvGePoint3d& bottomLeft, int attachment)
    {
        const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
        return topLeft + (topRight - topLeft) * (0.5 * column) + (bottomLeft - topLeft) * (0.5 * row);
    }

    QvGePoint3d expectedBoxPoint(QvDbObjectId id, int attachment)
    {
        const TextCorners c = cornersOf(id);
        return attachmentPoint(ucsToWorld(c[3]), ucsToWorld(c[2]), ucsToWorld(c[0]), attachment);
    }

    Pair ownPair(QvDbObjectId id)
    {
        Pair p{-9, -9};
        EXPECT_TRUE(getTextJustification(id, p.h, p.v));
        return p;
    }
};

std::string caseName(const UcsCase& ucs, const char* h, Pair p)
{
    return std::string(ucs.name) + " " + h + " (" + std::to_string(p.h) + ", " + std::to_string(p.v) + ")";
}

}  // namespace

// A TEXT asked for another pair is switched to it and back: the point is the one it
// pinned while switched, and afterwards the text has its own justification and its box
// has not moved.
TEST_F(JustPoint, SingleLineTextForEveryPairEndsWhereItStarted)
{
    for (const UcsCase& ucs : ucsCases()) {
        applyUcs(ucs);
        for (const char* h : singleLineHandles()) {
            const QvDbObjectId id = idOf(h);
            const Pair own = textModes(id);
            for (const Pair p : validPairs()) {
                SCOPED_TRACE(caseName(ucs, h, p));
                const TextCorners before = cornersOf(id);
                const QvGePoint3d expected = expectedTextPoint(id, p);
                QvGePoint3d point(0, 0, 0);
                EXPECT_TRUE(qvtkGetJustPoint(id, p.h, p.v, point, true));
                EXPECT_TRUE(near(point, expected, kTol));
                const Pair now = textModes(id);
                EXPECT_EQ(now.h, own.h);
                EXPECT_EQ(now.v, own.v);
                const TextCorners after = cornersOf(id);
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(near(after[i], before[i], kTol)) << "corner " << i;
                EXPECT_EQ(takeConsole(), L"");
                expectNothingHeld();
            }
        }
        applyUcs({"world", {L"W"}});
    }
}

TEST_F(JustPoint, SingleLineTextWithItsOwnJustificationIsNotModified)
{
    const std::string before = drawingText();
    QvGePoint3d point;
    // Left: the position, asked as (-1, -1), as its own pair, or with one member negative.
    for (const Pair p : {Pair{-1, -1}, Pair{0, 0}, Pair{2, -1}, Pair{-1, 3}}) {
        point = QvGePoint3d(9, 9, 9);
        EXPECT_TRUE(qvtkGetJustPoint(idOf(handle::kLeft), p.h, p.v, point, true));
        EXPECT_TRUE(near(point, QvGePoint3d(10, 10, 0), 0.0));
    }
    // Right: its alignment point.
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, idOf(handle::kRight), QvDb::kForRead), Qvhx::eOk);
    const QvGePoint3d alignment = text->alignmentPoint();
    text->close();
    EXPECT_TRUE(qvtkGetJustPoint(idOf(handle::kRight), -1, -1, point, true));
    EXPECT_TRUE(near(point, alignment, 0.0));
    // A locked layer does not matter when nothing has to be switched.
    EXPECT_TRUE(qvtkGetJustPoint(idOf(handle::kLockedText), -1, -1, point, false));
    EXPECT_TRUE(near(point, QvGePoint3d(100, 30, 0), 0.0));
    EXPECT_EQ(drawingText(), before);
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(JustPoint, LeftTextAskedForAlignOrFitGivesItsPosition)
{
    for (const int mode : {3, 5}) {
        QvGePoint3d point;
        EXPECT_TRUE(qvtkGetJustPoint(idOf(handle::kSixth), mode, 0, point, true));
        EXPECT_TRUE(near(point, QvGePoint3d(30, 10, 0), kTol));
        EXPECT_EQ(textModes(idOf(handle::kSixth)).h, 0);
    }
}

// A text that cannot be switched (its layer is locked) has no point for another pair:
// the answer is false and the caller's point stays as it was, so nothing is ever
// scaled about a point the text did not have.
TEST_F(JustPoint, ATextThatCannotBeSwitchedHasNoPointForAnotherPair)
{
    const std::string before = drawingText();
    QvGePoint3d point(0, 0, 0);
    EXPECT_FALSE(qvtkGetJustPoint(idOf(handle::kLockedText), 1, 2, point, true));
    EXPECT_TRUE(near(point, QvGePoint3d(0, 0, 0), 0.0));
    EXPECT_EQ(drawingText(), before);
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(JustPoint, MTextAndRTextForEveryPairAreTheBoxPointOfTheAttachment)
{
    std::vector<const char*> handles = mtextHandles();
    handles.push_back(handle::kRText);
    for (const UcsCase& ucs : ucsCases()) {
        applyUcs(ucs);
        for (const char* h : handles) {
            const QvDbObjectId id = idOf(h);
            for (const Pair p : validPairs()) {
                SCOPED_TRACE(caseName(ucs, h, p));
                QvGePoint3d point;
                EXPECT_TRUE(qvtkGetJustPoint(id, p.h, p.v, point, true));
                EXPECT_TRUE(near(point, expectedBoxPoint(id, attachmentOf(p)), kTol));
                expectNothingHeld();
            }
            // Their own justification, also with one member negative.
            const Pair own = ownPair(id);
            for (const Pair p : {Pair{-1, -1}, Pair{2, -1}}) {
                QvGePoint3d point;
                EXPECT_TRUE(qvtkGetJustPoint(id, p.h, p.v, point, true));
                EXPECT_TRUE(near(point, expectedBoxPoint(id, attachmentOf(own)), kTol)) << h;
            }
        }
        applyUcs({"world", {L"W"}});
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(JustPoint, PointsAreTheSameInWorldWhateverTheUcs)
{
    std::vector<const char*> handles = mtextHandles();
    handles.push_back(handle::kRText);
    handles.push_back(handle::kTilted);
    std::vector<QvGePoint3d> inWorld;
    for (const char* h : handles) {
        QvGePoint3d point;
        EXPECT_TRUE(qvtkGetJustPoint(idOf(h), 1, 3, point, true));
        inWorld.push_back(point);
    }
    applyUcs(ucsCases()[1]);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        QvGePoint3d point;
        EXPECT_TRUE(qvtkGetJustPoint(idOf(handles[i]), 1, 3, point, true));
        EXPECT_TRUE(near(point, inWorld[i], kTol)) << handles[i];
    }
}

TEST_F(JustPoint, NamedBoxPoints)
{
    // An RTEXT's own justification is top left: its position.
    QvGePoint3d point;
    EXPECT_TRUE(qvtkGetJustPoint(idOf(handle::kRText), -1, -1, point, true));
    EXPECT_TRUE(near(point, QvGePoint3d(100, 60, 0), kTol));

    // MTEXT with attachment 8: the middle of its bottom edge; middle and MC: the centre.
    const QvDbObjectId id = idOf(handle::kMText);
    setAttachmentByHost(id, 8);
    const TextCorners c = cornersOf(id);
    EXPECT_TRUE(qvtkGetJustPoint(id, -1, -1, point, true));
    EXPECT_TRUE(near(point, ucsToWorld(midpoint(c[0], c[1])), kTol));
    for (const Pair p : {Pair{4, 0}, Pair{1, 2}}) {
        EXPECT_TRUE(qvtkGetJustPoint(id, p.h, p.v, point, true));
        EXPECT_TRUE(near(point, ucsToWorld(midpoint(c[0], c[2])), kTol));
    }
    EXPECT_EQ(attachment(id), 8) << "an MTEXT is never switched";
}

// Without text extents an MTEXT with a defined width is measured by its frame; one
// without a defined width by its text, as with extents.
TEST_F(JustPoint, FrameOfTheDefinedWidth)
{
    const QvDbObjectId framed = idOf(handle::kMTextFramed);
    QvDbMText* mtext = nullptr;
    ASSERT_EQ(qvdbOpenObject(mtext, framed, QvDb::kForRead), Qvhx::eOk);
    QvArray<QvGePoint3d> frame;
    mtext->getBoundingPoints(frame);
    mtext->close();
    ASSERT_EQ(frame.length(), 4);
    for (const Pair p : validPairs()) {
        QvGePoint3d point;
        EXPECT_TRUE(qvtkGetJustPoint(framed, p.h, p.v, point, false));
        EXPECT_TRUE(near(point, attachmentPoint(frame[0], frame[1], frame[2], attachmentOf(p)), kTol))
            << "(" << p.h << ", " << p.v << ")";
    }
    QvGePoint3d withExtents, without;
    EXPECT_TRUE(qvtkGetJustPoint(framed, 2, 3, withExtents, true));
    EXPECT_TRUE(qvtkGetJustPoint(framed, 2, 3, without, false));
    EXPECT_FALSE(near(withExtents, without, 1e-3)) << "the frame is wider than the words";

    const QvDbObjectId unframed = idOf(handle::kMText);
    for (const Pair p : validPairs()) {
        QvGePoint3d a, b;
        EXPECT_TRUE(qvtkGetJustPoint(unframed, p.h, p.v, a, true));
        EXPECT_TRUE(qvtkGetJustPoint(unframed, p.h, p.v, b, false));
        EXPECT_TRUE(near(a, b, kTol));
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(JustPoint, RefusalsLeaveThePointAlone)
{
    const QvGePoint3d initial(1, 2, 3);
    QvGePoint3d point = initial;
    EXPECT_FALSE(qvtkGetJustPoint(idOf(handle::kMText), 3, 1, point, true));
    EXPECT_EQ(takeConsole(), reportOf(L"Invalid justification code in qvtkTextJustToMtextJust"));
    EXPECT_FALSE(qvtkGetJustPoint(idOf(handle::kRText), 5, 2, point, true));
    EXPECT_EQ(takeConsole(), reportOf(L"Invalid justification code in qvtkTextJustToMtextJust"));
    for (const QvDbObjectId id : {idOf(handle::kLine), idOf(handle::kInsert), QvDbObjectId()})
        EXPECT_FALSE(qvtkGetJustPoint(id, -1, -1, point, true));
    EXPECT_EQ(takeConsole(), L"") << "no text object: silent";
    EXPECT_TRUE(near(point, initial, 0.0));
}

// Bottom is the lowest point of the glyphs, baseline the line they stand on: with
// descenders ("gy") the two differ, and bottom lies below along the letters' up direction.
TEST_F(JustPoint, BottomLiesBelowTheBaselineForDescenders)
{
    const QvDbObjectId id = idOf(handle::kBackwards);
    QvGePoint3d baseline, bottom;
    ASSERT_TRUE(qvtkGetJustPoint(id, 0, 0, baseline, true));
    ASSERT_TRUE(qvtkGetJustPoint(id, 0, 1, bottom, true));
    const TextCorners c = cornersOf(id);
    const QvGeVector3d up = (c[3] - c[0]).normal();
    EXPECT_LT((bottom - baseline).dotProduct(up), -0.1);
}
