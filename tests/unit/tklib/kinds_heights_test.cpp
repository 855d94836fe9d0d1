// Text kinds, justification reading, heights, and the nested height through a pick's matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/tklib/tklib_drawing.h"

using namespace tklibtest;

namespace {

// Checks the readers for text kind, height, justification and nested height against values written
// down by hand. A table of objects with their expected properties drives two of the tests, and
// each row is read through its drawing handle. The nested height is compared with a separate
// calculation that sends one height-long vector through the matrix, and then with a few results
// worked out directly. Other tests set one MTEXT to each attachment in turn, and pass objects that
// are no text to see them refused without output.
class KindsAndHeights : public TklibDrawing {};

struct KindCase {
    const char* handle;
    bool text, mtext, rtext;
    double height;
    double rotation;  // of the object itself (MTEXT: of its direction)
    Pair justification;
};

// The rotations differ on purpose: under a matrix that stretches x and y unequally the nested
// height depends on direction, so a reader that ignored rotation would fail on the turned rows.
const KindCase kKinds[] = {
    {handle::kLeft, true, false, false, 2.5, 0.0, {0, 0}},
    {handle::kUpright, true, false, false, 3.0, M_PI / 2, {0, 0}},
    {handle::kTilted, true, false, false, 2.0, 0.4, {0, 0}},
    {handle::kCentred, true, false, false, 2.0, 0.0, {1, 2}},
    {handle::kRight, true, false, false, 2.0, 0.25, {2, 0}},
    {handle::kAttdef, true, false, false, 2.5, 0.3, {0, 0}},
    {handle::kAttrib, true, false, false, 2.0, 0.5, {0, 0}},
    {handle::kMText, false, true, false, 2.5, 0.0, {0, 3}},          // attachment 1
    {handle::kMTextFramed, false, true, false, 2.0, 0.7, {4, 0}},    // attachment 5
    {handle::kMTextTilted, false, true, false, 1.5, 0.0, {2, 1}},    // attachment 9
    {handle::kRText, false, false, true, 3.0, 0.2, {0, 3}},          // always top left
};

// The letters' up vector of a TEXT or MTEXT (a quarter turn from the baseline), or an
// RTEXT's rotation direction, through the 3x3 part of the matrix.
double expectedNested(const KindCase& k, const QvGeMatrix3d& m)
{
    // The vector is as long as the text height. For a 2.5 high TEXT at rotation 0 it is (0, 2.5),
    // which diag(2, 3, 1) turns into (0, 7.5), so the nested height is 7.5.
    const double angle = k.rtext ? k.rotation : k.rotation + M_PI / 2;
    const double vx = k.height * std::cos(angle), vy = k.height * std::sin(angle);
    // The vector lies in the xy plane, so the third column adds nothing, and the fourth is left
    // out because a translation must not change a length.
    const double wx = m.entry[0][0] * vx + m.entry[0][1] * vy;
    const double wy = m.entry[1][0] * vx + m.entry[1][1] * vy;
    const double wz = m.entry[2][0] * vx + m.entry[2][1] * vy;
    return std::sqrt(wx * wx + wy * wy + wz * wz);
}

}  // namespace

TEST_F(KindsAndHeights, EveryKindIsToldApartAndReadsItsHeightAndJustification)
{
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.handle);
        const QvDbObjectId id = idOf(k.handle);
        EXPECT_TRUE(isTextObject(id));
        EXPECT_EQ(isRText(id), k.rtext);

        QvDbObject* object = nullptr;
        ASSERT_EQ(qvdbOpenObject(object, id, QvDb::kForRead), Qvhx::eOk);
        EXPECT_EQ(asText(object) != nullptr, k.text);
        EXPECT_EQ(asMText(object) != nullptr, k.mtext);
        if (k.text) {
            EXPECT_EQ(asText(object), static_cast<QvDbText*>(object)) << "the cast keeps the pointer";
        }
        // The object has to be closed before the readers below open it by id, and before
        // expectNothingHeld() looks for anything left open.
        object->close();

        double height = -1.0;
        EXPECT_TRUE(getTextHeight(id, height));
        EXPECT_DOUBLE_EQ(height, k.height) << "MTEXT: the text height, not the paragraph's";

        // -9 is no valid mode, so a reader that returned true without writing its outputs would
        // show up.
        int h = -9, v = -9;
        EXPECT_TRUE(getTextJustification(id, h, v));
        EXPECT_EQ(h, k.justification.h);
        EXPECT_EQ(v, k.justification.v);
        expectNothingHeld();
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(KindsAndHeights, MTextAttachmentsReadAsTheirPairs)
{
    const QvDbObjectId id = idOf(handle::kMText);
    // Attachments count from 1, so entry 0 is only a filler. Column (a - 1) % 3 gives h and row (a
    // - 1) / 3 gives v = 3 - row: attachment 6 is column 2, row 1, hence (2, 2). Attachment 5 is
    // the exception and reads as (4, 0), not (1, 2).
    const Pair expected[10] = {{}, {0, 3}, {1, 3}, {2, 3}, {0, 2}, {4, 0}, {2, 2}, {0, 1}, {1, 1}, {2, 1}};
    for (int a = 1; a <= 9; ++a) {
        setAttachmentByHost(id, a);
        int h = -9, v = -9;
        EXPECT_TRUE(getTextJustification(id, h, v));
        EXPECT_EQ(h, expected[a].h) << "attachment " << a;
        EXPECT_EQ(v, expected[a].v) << "attachment " << a;
    }
}

TEST_F(KindsAndHeights, OtherObjectsAreNoTextAndLeaveOutputsAlone)
{
    const QvDbObjectId others[] = {idOf(handle::kLine), idOf(handle::kInsert), QvDbObjectId()};
    for (const QvDbObjectId& id : others) {
        SCOPED_TRACE(id.asUInt64());
        EXPECT_FALSE(isTextObject(id));
        EXPECT_FALSE(isRText(id));
        double height = 7.0;
        EXPECT_FALSE(getTextHeight(id, height));
        EXPECT_FALSE(getNestedTextHeight(id, QvGeMatrix3d::kIdentity, height));
        // Two different starting values reveal a swap as well as an overwrite.
        int h = 7, v = 8;
        EXPECT_FALSE(getTextJustification(id, h, v));
        EXPECT_EQ(h, 7);
        EXPECT_EQ(v, 8);
        expectNothingHeld();
    }
    EXPECT_EQ(asText(nullptr), nullptr);
    EXPECT_EQ(asMText(nullptr), nullptr);
    EXPECT_EQ(takeConsole(), L"") << "none of these failures prints anything";
}

TEST_F(KindsAndHeights, NestedHeightThroughIdentityUniformRotatedAndNonUniformMatrices)
{
    const QvGeMatrix3d identity;
    const QvGeMatrix3d uniform = QvGeMatrix3d::scaling(2.5, QvGePoint3d(4, 5, 6));
    // The right-hand factor acts first: scale by 0.5, then turn. Turning keeps lengths, so each
    // height is simply halved.
    const QvGeMatrix3d rotated = QvGeMatrix3d::rotation(0.9, QvGeVector3d::kZAxis, QvGePoint3d(1, 2, 0)) *
                                 QvGeMatrix3d::scaling(0.5);
    QvGeMatrix3d stretched;  // diag(2, 3, 1) and a translation that must not count
    stretched.entry[0][0] = 2.0;
    stretched.entry[1][1] = 3.0;
    stretched.entry[0][3] = 100.0;
    stretched.entry[1][3] = -50.0;
    stretched.entry[2][3] = 7.0;

    // The matrix is held by reference, so the matrices above must outlive the table.
    struct MatrixCase {
        const char* name;
        const QvGeMatrix3d& m;
        double uniformScale;  // 0: not uniform
    };
    const MatrixCase matrices[] = {
        {"identity", identity, 1.0},
        {"uniform 2.5", uniform, 2.5},
        {"rotated, scale 0.5", rotated, 0.5},
        {"diag(2, 3, 1) moved", stretched, 0.0},
    };
    for (const MatrixCase& mc : matrices) {
        for (const KindCase& k : kKinds) {
            SCOPED_TRACE(std::string(mc.name) + " " + k.handle);
            double height = -1.0;
            ASSERT_TRUE(getNestedTextHeight(idOf(k.handle), mc.m, height));
            // With a uniform scale the direction drops out and the factor alone gives the answer.
            // The general check below runs for these matrices too, which also tests
            // expectedNested() itself.
            if (mc.uniformScale > 0.0) {
                EXPECT_NEAR(height, mc.uniformScale * k.height, 1e-12);
            }
            EXPECT_NEAR(height, expectedNested(k, mc.m), 1e-12);
        }
    }
    // The named cases under diag(2, 3, 1): up along y gives 3h, up along x 2h, and an
    // RTEXT's own direction counts, not its up direction.
    double h = 0.0;
    ASSERT_TRUE(getNestedTextHeight(idOf(handle::kLeft), stretched, h));
    EXPECT_NEAR(h, 3.0 * 2.5, 1e-12);
    ASSERT_TRUE(getNestedTextHeight(idOf(handle::kMText), stretched, h));
    EXPECT_NEAR(h, 3.0 * 2.5, 1e-12);
    ASSERT_TRUE(getNestedTextHeight(idOf(handle::kUpright), stretched, h));
    EXPECT_NEAR(h, 2.0 * 3.0, 1e-12);
    // At rotation 0.2 the RTEXT's own direction gives about 6.15, whereas its up direction would
    // give about 8.90, so the two cannot be confused.
    ASSERT_TRUE(getNestedTextHeight(idOf(handle::kRText), stretched, h));
    EXPECT_NEAR(h, 3.0 * std::hypot(2.0 * std::cos(0.2), 3.0 * std::sin(0.2)), 1e-12);
    EXPECT_EQ(takeConsole(), L"");
}
