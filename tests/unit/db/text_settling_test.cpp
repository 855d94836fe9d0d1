// Settling single-line text onto its justification point: the tolerance follows the
// text's height, so a 2 mm text at survey-scale coordinates is brought onto its point,
// and a settled drawing loads and saves again unchanged.
#include <gtest/gtest.h>

#include <cmath>

#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/text_justify.h"
#include "tests/support/host_fixture.h"

namespace {

class TextSettling : public qvtest::HostFixture {};

// Where the text's justification pins it, worked out from its position with the font,
// in world coordinates: the alignment point it must have.
QvGePoint3d pinnedFromPosition(const QvDbText* t)
{
    const qvsim::TextLineBox box = qvsim::measureTextLine(qvsim::FontSpec{"DejaVuSans.ttf", ""}, t->textString(),
                                                          t->height(), t->widthFactor(), t->oblique(),
                                                          t->isMirroredInX(), t->isMirroredInY());
    const qvsim::Offset2d off = qvsim::justificationOffset(box, t->height(), t->horizontalMode(), t->verticalMode());
    QvGePoint3d p = t->position();
    p.transformBy(qvsim::worldToEntity(t->normal()));
    const qvsim::Point2d a = qvsim::alignmentFromStart({p.x, p.y}, off, t->rotation());
    QvGePoint3d pinned(a.x, a.y, p.z);
    return pinned.transformBy(qvsim::entityToWorld(t->normal()));
}

TEST_F(TextSettling, SmallTextFarOutIsBroughtOntoItsPoint)
{
    loadFixture("far_small_texts.json");
    for (const char* handle : {"F1", "F2", "F3", "F4", "F5"}) {
        SCOPED_TRACE(handle);
        QvDbText* text = nullptr;
        ASSERT_EQ(qvdbOpenObject(text, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        // Within a thousandth of the text's height; the coordinates' own rounding at
        // 5.4e6 is about 1e-9, half a millionth of a 2 mm text.
        const double tol = 1e-3 * text->height();
        const QvGeVector3d off = pinnedFromPosition(text) - text->alignmentPoint();
        EXPECT_LE(std::fabs(off.x), tol);
        EXPECT_LE(std::fabs(off.y), tol);
        EXPECT_LE(std::fabs(off.z), tol);
        text->close();
    }
    // The aligned one took the height that spans its hundredth of a unit.
    QvDbText* aligned = nullptr;
    ASSERT_EQ(qvdbOpenObject(aligned, idOf("F5"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_GT(aligned->height(), 0.002);
    aligned->close();
    expectNothingHeld();
}

TEST_F(TextSettling, AChangedTextFarOutSettlesToo)
{
    loadFixture("far_small_texts.json");
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, idOf("F1"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(text->setHorizontalMode(QvDb::kTextCenter), Qvhx::eOk);
    ASSERT_EQ(text->setVerticalMode(QvDb::kTextTop), Qvhx::eOk);
    text->close();
    ASSERT_EQ(qvdbOpenObject(text, idOf("F1"), QvDb::kForRead), Qvhx::eOk);
    const QvGeVector3d off = pinnedFromPosition(text) - text->alignmentPoint();
    EXPECT_LE(off.length(), 1e-3 * text->height());
    text->close();
}

TEST_F(TextSettling, SettledDrawingSavesAndLoadsUnchanged)
{
    std::string first, error;
    ASSERT_TRUE(qvsim::saveDrawingString(loadFixture("far_small_texts.json"), first, error)) << error;
    std::string text = first;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        std::unique_ptr<qvsim::Database> again;
        ASSERT_TRUE(qvsim::loadDrawingString(text, again, error)) << error;
        std::string next;
        ASSERT_TRUE(qvsim::saveDrawingString(*again, next, error)) << error;
        EXPECT_EQ(next, first);
        text = next;
    }
}

}  // namespace
