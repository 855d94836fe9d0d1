// Justification change in place: every pair on every kind keeps the box centre where it was.
#include <gtest/gtest.h>

#include <cmath>

#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/text_measure.h"
#include "tests/unit/tklib/tklib_drawing.h"

using namespace tklibtest;

namespace {

// The box centre may drift by rounding only: coordinates are below 200 drawing units.
constexpr double kCentreTol = 1e-9;

// Changes the justification of texts in place and checks that the mode or attachment becomes the
// one asked for while the text stays where it was. The usual course is to load the drawing, set a
// UCS, record the box centre in world coordinates, switch the pair and compare. Aligned and fit
// need a second point, so their tests work out the far end of the baseline independently and
// compare it with the stored alignment point. The remaining tests cover requests that must leave
// the drawing as it was, by comparing its whole text before and after, along with the message
// printed or the silence expected.
class SetJustification : public TklibDrawing {};

std::string caseName(const UcsCase& ucs, const char* h, Pair p)
{
    return std::string(ucs.name) + " " + h + " (" + std::to_string(p.h) + ", " + std::to_string(p.v) + ")";
}

}  // namespace

TEST_F(SetJustification, EveryPairOnTextAttdefAndAttribKeepsTheBoxCentre)
{
    for (const UcsCase& ucs : ucsCases()) {
        for (const char* h : singleLineHandles()) {
            for (const Pair p : validPairs()) {
                SCOPED_TRACE(caseName(ucs, h, p));
                // Each pair starts from the freshly loaded drawing, so a failure cannot carry over
                // into the next case. The UCS is applied after the reload, and the id is looked up
                // again from the handle.
                reloadDrawing();
                applyUcs(ucs);
                const QvDbObjectId id = idOf(h);
                // Taken in world coordinates before the switch, so that the comparison holds under
                // whichever UCS is current.
                const QvGePoint3d before = worldCentre(id);
                EXPECT_TRUE(setTextJustification(id, p.h, p.v));
                const Pair now = textModes(id);
                EXPECT_EQ(now.h, p.h);
                EXPECT_EQ(now.v, p.v);
                EXPECT_TRUE(near(worldCentre(id), before, kCentreTol));
                EXPECT_EQ(takeConsole(), L"");
                expectNothingHeld();
            }
        }
    }
}

TEST_F(SetJustification, EveryPairOnMTextSetsItsAttachmentAndKeepsTheBoxCentre)
{
    for (const UcsCase& ucs : ucsCases()) {
        for (const char* h : mtextHandles()) {
            for (const Pair p : validPairs()) {
                SCOPED_TRACE(caseName(ucs, h, p));
                reloadDrawing();
                applyUcs(ucs);
                const QvDbObjectId id = idOf(h);
                const QvGePoint3d before = worldCentre(id);
                EXPECT_TRUE(setTextJustification(id, p.h, p.v));
                // Several pairs can share one attachment, as (4, 0) and (1, 2) both mean 5, so the
                // attachment is compared rather than the pair read back.
                EXPECT_EQ(attachment(id), attachmentOf(p));
                EXPECT_TRUE(near(worldCentre(id), before, kCentreTol));
                EXPECT_EQ(takeConsole(), L"");
                expectNothingHeld();
            }
        }
    }
}

// What JUSTIFYTEXT does to a text over and over: no sequence of pairs moves it.
TEST_F(SetJustification, ARoundOverEveryPairMovesNoText)
{
    std::vector<const char*> handles = singleLineHandles();
    // begin() and end() come from two separate calls, so mtextHandles() must return the same
    // container both times; the same goes for validPairs() below.
    handles.insert(handles.end(), mtextHandles().begin(), mtextHandles().end());
    applyUcs(ucsCases()[1]);
    for (const char* h : handles) {
        const QvDbObjectId id = idOf(h);
        // Recorded once per text and not after each step, so small shifts that add up over the
        // round would exceed the tolerance.
        const QvGePoint3d start = worldCentre(id);
        std::vector<Pair> round = validPairs();
        // Going forwards and then backwards takes each neighbouring pair in both directions. At
        // the turn the last pair is asked for twice in a row, which covers a repeated request as
        // well.
        round.insert(round.end(), validPairs().rbegin(), validPairs().rend());
        for (const Pair p : round) {
            SCOPED_TRACE(caseName(ucsCases()[1], h, p));
            setTextJustification(id, p.h, p.v);
            EXPECT_TRUE(near(worldCentre(id), start, kCentreTol));
        }
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(SetJustification, AlignedAndFitTakeTheFarEndOfTheBaseline)
{
    for (const char* h : {handle::kLeft, handle::kSixth, handle::kTilted, handle::kUpright}) {
        for (const int mode : {3, 5}) {
            SCOPED_TRACE(std::string(h) + " mode " + std::to_string(mode));
            reloadDrawing();
            const QvDbObjectId id = idOf(h);
            // The box is measured before the switch, in the text's own frame, where hi.x is the
            // distance from the start point to the right end of the box.
            QvGePoint3d lo, hi;
            hostTextBox(id, lo, hi);
            QvDbText* text = nullptr;
            ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
            const QvGeVector3d normal = text->normal();
            const double rotation = text->rotation();
            const double height = text->height();
            QvGePoint3d farEnd = text->position();
            text->close();
            // The rotation is an angle in the plane of the entity, so the offset is added in
            // entity coordinates and the result taken back to world. A text turned by a quarter,
            // for example, gets (0, hi.x) added.
            farEnd.transformBy(qvsim::worldToEntity(normal));
            farEnd += QvGeVector3d(hi.x * std::cos(rotation), hi.x * std::sin(rotation), 0.0);
            farEnd.transformBy(qvsim::entityToWorld(normal));

            // Asked for while the text still has its original justification; the switch below must
            // then store this same point as the alignment point.
            QvGePoint3d direct;
            ASSERT_TRUE(getAlignFitPoint(id, direct));
            EXPECT_TRUE(near(direct, farEnd, 1e-9));

            ASSERT_TRUE(setTextJustification(id, mode, 0));
            ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
            EXPECT_TRUE(near(text->alignmentPoint(), farEnd, 1e-9));
            // Aligned and fit derive direction and size from their two points, so a far end that
            // was slightly off would show here as a changed rotation or height.
            EXPECT_NEAR(text->rotation(), rotation, 1e-12) << "the span keeps the text's direction";
            EXPECT_NEAR(text->height(), height, 1e-12) << "and its size";
            text->close();
        }
    }
    // Only single-line text has such a point. A line, an MTEXT and a default-constructed id are
    // refused and the caller's point keeps its value.
    QvGePoint3d untouched(1, 2, 3);
    EXPECT_FALSE(getAlignFitPoint(idOf(handle::kLine), untouched));
    EXPECT_FALSE(getAlignFitPoint(idOf(handle::kMText), untouched));
    EXPECT_FALSE(getAlignFitPoint(QvDbObjectId(), untouched));
    EXPECT_TRUE(near(untouched, QvGePoint3d(1, 2, 3), 0.0));
    EXPECT_EQ(takeConsole(), L"");
}

// A backward text runs from its position towards -x of its frame: switched to aligned or
// fit, its second point lies at that far end, a whole text length away, and its size and
// rotation stay as they were (the module takes the far end from the host's second corner).
TEST_F(SetJustification, BackwardTextSpansToTheEndItRunsTo)
{
    for (const char* h : {handle::kLeft, handle::kBackwards, handle::kTilted}) {
        for (const int mode : {3, 5}) {
            SCOPED_TRACE(std::string(h) + " mode " + std::to_string(mode));
            reloadDrawing();
            const QvDbObjectId id = idOf(h);
            QvDbText* text = nullptr;
            ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
            ASSERT_EQ(text->mirrorInX(true), Qvhx::eOk);
            text->close();
            // The reference values are read after mirroring, so they describe the backward text
            // that is about to be switched.
            ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
            const double rotation = text->rotation(), height = text->height(), width = text->widthFactor();
            const QvGePoint3d position = text->position();
            const qvsim::TextLineBox box = qvsim::measureTextLine(
                qvsim::FontSpec{"DejaVuSans.ttf", ""}, text->textString(), height, width, text->oblique(), true, false);
            text->close();
            // Makes sure the text really extends to the negative side; without that, the length
            // check below would prove nothing about backward text.
            ASSERT_LT(box.xMin, -1.0);

            ASSERT_TRUE(setTextJustification(id, mode, 0));
            ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
            // xMin is negative, so its negation is the length of the text: a box reaching to -8
            // needs points 8 units apart.
            EXPECT_NEAR(text->alignmentPoint().distanceTo(text->position()), -box.xMin, 1e-9);
            EXPECT_TRUE(near(text->position(), position, 1e-9)) << "the span starts where the text did";
            EXPECT_NEAR(text->rotation(), rotation, 1e-12);
            EXPECT_NEAR(text->height(), height, 1e-12);
            EXPECT_NEAR(text->widthFactor(), width, 1e-12);
            text->close();
        }
    }
    EXPECT_EQ(takeConsole(), L"");
}

// (3, 2) is no pair a user can name; it takes the plain path: both modes are set and no
// alignment point is computed, so the text spans to the alignment point it had (both
// points then move back together).
TEST_F(SetJustification, AlignedOrFitWithAnotherVerticalModeTakesThePlainPath)
{
    const QvDbObjectId id = idOf(handle::kCentred);
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    // The vector between the two points is kept, not the points themselves, because moving the
    // text back shifts both by the same amount and leaves their difference unchanged.
    const QvGeVector3d span = text->alignmentPoint() - text->position();
    text->close();
    EXPECT_TRUE(setTextJustification(id, 3, 2));
    const Pair now = textModes(id);
    EXPECT_EQ(now.h, 3);
    EXPECT_EQ(now.v, 2);
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    const QvGeVector3d spanAfter = text->alignmentPoint() - text->position();
    text->close();
    // near() is used on points here, so both vectors are attached to the origin first.
    EXPECT_TRUE(near(QvGePoint3d::kOrigin + spanAfter, QvGePoint3d::kOrigin + span, 1e-9));
}

TEST_F(SetJustification, ThePairItHasChangesNothing)
{
    // The text of the whole drawing is compared, so a change to an object other than the ones
    // asked about would be noticed too.
    const std::string before = drawingText();
    EXPECT_TRUE(setTextJustification(idOf(handle::kLeft), 0, 0));
    EXPECT_TRUE(setTextJustification(idOf(handle::kCentred), 1, 2));
    EXPECT_TRUE(setTextJustification(idOf(handle::kMText), 0, 3));
    EXPECT_TRUE(setTextJustification(idOf(handle::kRText), 0, 3));
    // On a locked layer a write would be refused: true proves none was tried.
    EXPECT_TRUE(setTextJustification(idOf(handle::kLockedText), 0, 0));
    EXPECT_TRUE(setTextJustification(idOf(handle::kLockedMText), 0, 1));
    EXPECT_EQ(drawingText(), before);
    EXPECT_EQ(takeConsole(), L"");
}

// Attachment 5 reads as (4, 0); (1, 2) is another pair, so the change runs through and
// sets attachment 5 again with a zero move.
TEST_F(SetJustification, MTextMiddleCentreAskedForCentreMiddle)
{
    const QvDbObjectId id = idOf(handle::kMTextFramed);
    // All four corners are compared and not just the centre, so a change in the size or direction
    // of the box would be caught as well.
    const TextCorners before = cornersOf(id);
    EXPECT_TRUE(setTextJustification(id, 1, 2));
    EXPECT_EQ(attachment(id), 5);
    const TextCorners after = cornersOf(id);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(after[i], before[i], 1e-12)) << "corner " << i;
}

TEST_F(SetJustification, RefusedPairsOnMTextChangeNothing)
{
    // Aligned and fit (3 and 5) and middle (4) are accepted with vertical mode 0 only, and 6 and 4
    // lie beyond the horizontal and vertical ranges. Negative members are refused here, although
    // qvtkGetJustPoint takes them to mean the object's own justification.
    const Pair refused[] = {{3, 1}, {4, 3}, {5, 2}, {6, 0}, {0, 4}, {-1, -1}, {-1, 0}};
    for (const char* h : mtextHandles()) {
        for (const Pair p : refused) {
            SCOPED_TRACE(caseName(ucsCases()[0], h, p));
            const std::string before = drawingText();
            EXPECT_FALSE(setTextJustification(idOf(h), p.h, p.v));
            // takeConsole() also empties what it returns, so each round must produce exactly one
            // report of its own.
            EXPECT_EQ(takeConsole(), reportOf(L"Invalid justification code in qvtkTextJustToMtextJust"));
            EXPECT_EQ(drawingText(), before);
            expectNothingHeld();
        }
    }
}

TEST_F(SetJustification, RTextKeepsTopLeftAndRefusesEveryOtherPairSilently)
{
    const std::string before = drawingText();
    for (const Pair p : validPairs()) {
        // Top left is the pair an RTEXT already has, so asking for it succeeds and does not belong
        // among the refusals.
        if (p.h == 0 && p.v == 3)
            continue;
        SCOPED_TRACE(caseName(ucsCases()[0], handle::kRText, p));
        EXPECT_FALSE(setTextJustification(idOf(handle::kRText), p.h, p.v));
        EXPECT_EQ(takeConsole(), L"");
        expectNothingHeld();
    }
    EXPECT_EQ(drawingText(), before);
}

TEST_F(SetJustification, LockedLayersAndObjectsThatAreNoTextAreRefused)
{
    const std::string before = drawingText();
    // Both pairs differ from what the locked texts have, so a write is needed and the lock comes
    // into play; asking for their own pairs would succeed.
    EXPECT_FALSE(setTextJustification(idOf(handle::kLockedText), 2, 0));
    EXPECT_FALSE(setTextJustification(idOf(handle::kLockedMText), 1, 2));
    EXPECT_EQ(takeConsole(), L"") << "a refused open for write is silent";
    // These fail earlier, when the present justification is read, and that is reported once per
    // call. The reader itself prints nothing; the message comes from the setter.
    for (const QvDbObjectId id : {idOf(handle::kLine), idOf(handle::kInsert), QvDbObjectId()}) {
        EXPECT_FALSE(setTextJustification(id, 1, 2));
        EXPECT_EQ(takeConsole(), reportOf(L"get justification failed"));
    }
    EXPECT_EQ(drawingText(), before);
}
