// scaleObject and moveObject on every kind, and what the host refuses.
#include <gtest/gtest.h>

#include "tests/unit/tklib/tklib_drawing.h"

using namespace tklibtest;

namespace {

// Checks scaling by id and moving through an open pointer against geometry worked out here, then
// the refusals. Corners are read before and after each change and compared within this tolerance.
// The refusal tests also compare the saved drawing text, to show that a refused call left nothing
// altered.
constexpr double kTol = 1e-9;

class Transforms : public TklibDrawing {};

// p + f * (q - p)
QvGePoint3d scaledAbout(const QvGePoint3d& q, const QvGePoint3d& p, double f) { return p + (q - p) * f; }

}  // namespace

TEST_F(Transforms, ScaleMovesEveryCornerAwayFromTheBasePointAndScalesTheHeight)
{
    const QvGePoint3d base(3, -4, 0);
    const char* handles[] = {handle::kLeft, handle::kSixth, handle::kTilted, handle::kAttdef, handle::kAttrib,
                             handle::kMText, handle::kMTextFramed, handle::kRText};
    for (const UcsCase& ucs : ucsCases()) {
        // Each UCS starts from a fresh drawing, so neither the UCS nor the scaling of the previous
        // round carries over.
        reloadDrawing();
        applyUcs(ucs);
        for (const char* h : handles) {
            // The factors compound on the same entity: a height of 3 goes 3, 6, 3. That is why the
            // corners and the height are read again in each round.
            for (const double factor : {1.0, 2.0, 0.5}) {
                SCOPED_TRACE(std::string(ucs.name) + " " + h + " factor " + std::to_string(factor));
                const QvDbObjectId id = idOf(h);
                const TextCorners before = cornersOf(id);
                double height = 0.0, scaledHeight = 0.0;
                ASSERT_TRUE(getTextHeight(id, height));
                ASSERT_TRUE(scaleObject(id, base, factor));
                ASSERT_TRUE(getTextHeight(id, scaledHeight));
                EXPECT_NEAR(scaledHeight, height * factor, 1e-12);
                const TextCorners after = cornersOf(id);
                // Corners come back in the current UCS but the base point is in world coordinates,
                // so both sides are converted first. With factor 2, a corner at (5, -4, 0) must
                // land on (7, -4, 0).
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(near(ucsToWorld(after[i]), scaledAbout(ucsToWorld(before[i]), base, factor), kTol))
                        << "corner " << i;
                expectNothingHeld();
            }
        }
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(Transforms, ScaleRefusals)
{
    const std::string before = drawingText();
    EXPECT_FALSE(scaleObject(idOf(handle::kLockedText), QvGePoint3d::kOrigin, 2.0));
    EXPECT_FALSE(scaleObject(idOf(handle::kLockedMText), QvGePoint3d::kOrigin, 2.0));
    EXPECT_FALSE(scaleObject(QvDbObjectId(), QvGePoint3d::kOrigin, 2.0));
    // Reading the console also empties it, so the check further down sees the zero-factor report
    // alone.
    EXPECT_EQ(takeConsole(), L"") << "an entity that cannot be opened for write: silent";

    // A zero factor is a singular matrix, which the host refuses.
    EXPECT_FALSE(scaleObject(idOf(handle::kLeft), QvGePoint3d(1, 1, 0), 0.0));
    EXPECT_EQ(takeConsole(), reportOf(L"scaleObject: Could not apply transform"));
    EXPECT_EQ(drawingText(), before);
}

TEST_F(Transforms, MoveTranslatesAnOpenEntityAndLeavesItOpen)
{
    const QvGeVector3d by(3, -4, 1.5);
    for (const char* h : {handle::kLeft, handle::kAttrib, handle::kMText, handle::kRText, handle::kLine}) {
        SCOPED_TRACE(h);
        const QvDbObjectId id = idOf(h);
        // The LINE has no text corners; for it only the result and the open state are checked.
        const bool isText = isTextObject(id);
        TextCorners before;
        if (isText)
            before = cornersOf(id);
        QvDbEntity* entity = nullptr;
        ASSERT_EQ(qvdbOpenObject(entity, id, QvDb::kForWrite), Qvhx::eOk);
        EXPECT_TRUE(moveObject(entity, by));
        EXPECT_TRUE(entity->isWriteEnabled()) << "the caller still holds it";
        // moveObject leaves closing to the caller, and the entity must be closed before its
        // corners are read by id.
        entity->close();
        if (isText) {
            const TextCorners after = cornersOf(id);
            // No UCS is applied in this test, so the vector is added to the corners directly.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(near(after[i], before[i] + by, kTol)) << "corner " << i;
        }
        expectNothingHeld();
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(Transforms, MoveRefusals)
{
    const std::string before = drawingText();
    QvDbEntity* entity = nullptr;
    ASSERT_EQ(qvdbOpenObject(entity, idOf(handle::kLeft), QvDb::kForRead), Qvhx::eOk);
    // Unlike scaleObject on an id it cannot open, moveObject reports its refusals, and a null
    // pointer gives the same report as a read-only entity.
    EXPECT_FALSE(moveObject(entity, QvGeVector3d(1, 0, 0))) << "open for read only";
    entity->close();
    EXPECT_EQ(takeConsole(), reportOf(L"moveObject: Could not apply transform"));
    EXPECT_FALSE(moveObject(nullptr, QvGeVector3d(1, 0, 0)));
    EXPECT_EQ(takeConsole(), reportOf(L"moveObject: Could not apply transform"));
    EXPECT_EQ(drawingText(), before);
}
