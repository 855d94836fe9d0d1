// transformBy on every kind: uniform scaling, rotation and translation move points and
// scale sizes; non-uniform, singular and (for text) mirroring matrices are refused
// with nothing changed.
#include <gtest/gtest.h>

#include <cmath>

#include "host/qvdb.h"
#include "list_snapshot.h"
#include "tests/support/host_fixture.h"

namespace {

// Applies matrices to entities of a loaded drawing, then checks what transformBy answers and what
// the entity holds afterwards. The drawing is loaded again in each test's set-up, so changes pile
// up within a test while the next one starts afresh. A test transforms and closes an entity, then
// opens it again to compare, because closing can still adjust its points. Results are compared
// either as a placement (one point and one size) within a tolerance, or as a whole snapshot with
// no tolerance.
const double kPi = std::acos(-1.0);

class Transforms : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    // Hands back transformBy's own answer, so a test can expect a refusal as well as a success.
    // The entity is closed either way, before the caller opens it again or takes a snapshot. A
    // failed open is reported here and answered with eNullObjectPointer.
    Qvhx::ErrorStatus transform(const char* handle, const QvGeMatrix3d& m)
    {
        QvDbEntity* e = nullptr;
        EXPECT_EQ(qvdbOpenObject(e, idOf(handle), QvDb::kForWrite), Qvhx::eOk);
        if (!e)
            return Qvhx::eNullObjectPointer;
        const Qvhx::ErrorStatus es = e->transformBy(m);
        e->close();
        return es;
    }
};

// The expected result worked out without a matrix: (7, 5, 0) scaled by 2 about (5, 5, 0) gives (5,
// 5, 0) + (2, 0, 0) * 2 = (9, 5, 0).
QvGePoint3d scaledAbout(const QvGePoint3d& q, const QvGePoint3d& p, double s) { return p + (q - p) * s; }

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The point each kind is placed by, and its size.
struct Placement {
    QvGePoint3d point;
    double size;
};

// Picks the values a uniform scale must carry along. A justified text is read at its alignment
// point, because its position depends on that one. A line has no size field, so its length serves,
// and a block reference gives its x scale factor.
Placement placementOf(QvDbObjectId id)
{
    QvDbEntity* e = nullptr;
    qvdbOpenObject(e, id, QvDb::kForRead);
    Placement p{};
    if (e->isKindOf(QvDbText::desc())) {
        auto* t = static_cast<QvDbText*>(e);
        p = {t->isDefaultAlignment() ? t->position() : t->alignmentPoint(), t->height()};
    } else if (e->isKindOf(QvDbMText::desc())) {
        auto* m = static_cast<QvDbMText*>(e);
        p = {m->location(), m->textHeight()};
    } else if (e->isKindOf(QvDbBlockReference::desc())) {
        auto* b = static_cast<QvDbBlockReference*>(e);
        p = {b->position(), b->scaleFactors().x};
    } else if (e->isKindOf(QvDbLine::desc())) {
        auto* l = static_cast<QvDbLine*>(e);
        p = {l->endPoint(), l->startPoint().distanceTo(l->endPoint())};
    } else {
        // RTEXT: through its list.
        e->close();
        for (const dbtest::Group& g : dbtest::snapshot(id)) {
            // A later group with the same code overwrites an earlier one, so the last 10 and the
            // last 40 in the list decide the result.
            if (g.code == 10)
                p.point = QvGePoint3d(g.numbers[0], g.numbers[1], g.numbers[2]);
            if (g.code == 40)
                p.size = g.numbers[0];
        }
        return p;
    }
    e->close();
    return p;
}

const char* const kEveryKind[] = {"1A", "1B", "1C", "1D", "1F", "20", "51", "52", "30", "40", "50", "60"};

TEST_F(Transforms, ScalingAboutAPointMovesPointsAndScalesSizes)
{
    const QvGePoint3d base(5, 5, 0);
    for (const char* handle : kEveryKind) {
        SCOPED_TRACE(handle);
        // Read inside the loop, not once up front: transforming block reference 50 also moves
        // attribute 51, so this keeps the check independent of the order of the handles.
        const Placement before = placementOf(idOf(handle));
        ASSERT_EQ(transform(handle, QvGeMatrix3d::scaling(2.0, base)), Qvhx::eOk);
        const Placement after = placementOf(idOf(handle));
        // The tolerance grows with the distance from the origin but never drops below 1e-9: a
        // point 1000 units out may be off by 1e-6. The size check below is purely relative.
        expectNear(after.point, scaledAbout(before.point, base, 2.0), 1e-9 * std::fmax(1.0, before.point.asVector().length()));
        EXPECT_NEAR(after.size, 2.0 * before.size, 1e-12 * before.size);
    }
    expectNothingHeld();
}

TEST_F(Transforms, FactorOneLeavesEveryEntityAsItWas)
{
    for (const char* handle : kEveryKind) {
        SCOPED_TRACE(handle);
        const auto before = dbtest::snapshot(idOf(handle));
        // Scaling by 1 about (3, 4, 0) is the identity, since p + (q - p) * 1 = q. That is why the
        // snapshots can be compared exactly, without a tolerance.
        ASSERT_EQ(transform(handle, QvGeMatrix3d::scaling(1.0, QvGePoint3d(3, 4, 0))), Qvhx::eOk);
        EXPECT_EQ(dbtest::snapshot(idOf(handle)), before);
    }
}

TEST_F(Transforms, RotationTurnsPointsAndAngles)
{
    const QvGeMatrix3d quarter = QvGeMatrix3d::rotation(kPi / 2, QvGeVector3d::kZAxis, QvGePoint3d(10, 20, 0));
    ASSERT_EQ(transform("1A", quarter), Qvhx::eOk);
    QvDbText* t = nullptr;
    ASSERT_EQ(qvdbOpenObject(t, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    // The text sits on the pivot of the turn, so its point must stay where it is while its angle
    // goes from 0 to a quarter turn.
    expectNear(t->position(), {10, 20, 0});
    EXPECT_NEAR(t->rotation(), kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(t->height(), 2.5);
    t->close();

    ASSERT_EQ(transform("30", QvGeMatrix3d::rotation(0.1, QvGeVector3d::kZAxis)), Qvhx::eOk);
    QvDbMText* m = nullptr;
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForRead), Qvhx::eOk);
    // The paragraph starts at atan2(0.6, 0.8), about 0.6435, so the turn of 0.1 must bring it to
    // about 0.7435.
    EXPECT_NEAR(m->rotation(), std::atan2(0.6, 0.8) + 0.1, 1e-12);
    m->close();

    // A block reference carries its attributes along.
    QvDbText* att = nullptr;
    ASSERT_EQ(qvdbOpenObject(att, idOf("51"), QvDb::kForRead), Qvhx::eOk);
    // A copy of the attribute's point, taken before anything turns. The same matrix is applied to
    // it by hand below, while the test itself transforms block reference 50 and never attribute
    // 51.
    QvGePoint3d expected = att->position();
    const double angle = att->rotation();
    att->close();
    const QvGeMatrix3d turn = QvGeMatrix3d::rotation(0.3, QvGeVector3d::kZAxis, QvGePoint3d(200, 0, 0));
    expected.transformBy(turn);
    ASSERT_EQ(transform("50", turn), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(att, idOf("51"), QvDb::kForRead), Qvhx::eOk);
    expectNear(att->position(), expected);
    EXPECT_NEAR(att->rotation(), angle + 0.3, 1e-12);
    att->close();
}

TEST_F(Transforms, RefusedMatricesChangeNothing)
{
    // These matrices differ from the identity in just the entries set here. The stretch has the
    // diagonal 2, 3, 1, so it can be inverted but is not uniform. The mirror keeps all lengths and
    // flips handedness. The last one has a bottom row other than 0, 0, 0, 1.
    QvGeMatrix3d stretch;
    stretch.entry[0][0] = 2.0;
    stretch.entry[1][1] = 3.0;
    const QvGeMatrix3d flat = QvGeMatrix3d::scaling(0.0);
    QvGeMatrix3d mirror;
    mirror.entry[0][0] = -1.0;
    QvGeMatrix3d perspective;
    perspective.entry[3][0] = 0.5;

    const struct {
        const char* what;
        const QvGeMatrix3d& m;
        Qvhx::ErrorStatus text;  // what text kinds answer
        Qvhx::ErrorStatus line;  // what a LINE answers
    } cases[] = {
        {"non-uniform", stretch, Qvhx::eCannotScaleNonUniformly, Qvhx::eOk},
        {"singular", flat, Qvhx::eCannotBeSingular, Qvhx::eCannotBeSingular},
        {"mirror", mirror, Qvhx::eNotApplicable, Qvhx::eOk},
        {"not affine", perspective, Qvhx::eInvalidInput, Qvhx::eInvalidInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* handle : {"1A", "1B", "20", "51", "30", "40", "50"}) {
            SCOPED_TRACE(handle);
            const auto before = dbtest::snapshot(idOf(handle));
            EXPECT_EQ(transform(handle, c.m), c.text);
            EXPECT_EQ(dbtest::snapshot(idOf(handle)), before);
        }
        // Taken anew for each matrix, because the line accepts the stretch and the mirror and so
        // really changes between the cases.
        const auto line = dbtest::snapshot(idOf("60"));
        EXPECT_EQ(transform("60", c.m), c.line);
        if (c.line != Qvhx::eOk) {
            EXPECT_EQ(dbtest::snapshot(idOf("60")), line);
        }
    }
    // A block reference without attributes may be mirrored: its frame turns left-handed.
    ASSERT_EQ(transform("54", mirror), Qvhx::eOk);
    QvDbBlockReference* b = nullptr;
    ASSERT_EQ(qvdbOpenObject(b, idOf("54"), QvDb::kForRead), Qvhx::eOk);
    QvGePoint3d corner(20, 0, 0);
    corner.transformBy(b->blockTransform());
    // The mirror negates x alone, so a corner that now lands at (-270, 50, 0) was at (270, 50, 0)
    // before.
    expectNear(corner, {-270, 50, 0});
    // The point by itself could also have come from a rotation; the negative determinant shows
    // that the frame was truly mirrored.
    EXPECT_LT(b->blockTransform().det(), 0.0);
    b->close();
    expectNothingHeld();
}

TEST_F(Transforms, TextInATiltedPlaneStaysInIt)
{
    QvDbText* t = nullptr;
    ASSERT_EQ(qvdbOpenObject(t, idOf("1F"), QvDb::kForWrite), Qvhx::eOk);
    // The axis runs through the text's alignment point, so that point must still be at (-40, 10,
    // 0) after the turn.
    const QvGeMatrix3d tilt = QvGeMatrix3d::rotation(0.7, QvGeVector3d(1, 1, 0).normal(), QvGePoint3d(-40, 10, 0));
    ASSERT_EQ(t->transformBy(tilt), Qvhx::eOk);
    QvGeVector3d expectedNormal(0, 0, -1);
    expectedNormal.transformBy(tilt);
    EXPECT_TRUE(t->normal().isEqualTo(expectedNormal, QvGeTol{1e-12, 1e-12}));
    t->close();
    // The dependent point was already consistent: closing keeps both points in the plane.
    ASSERT_EQ(qvdbOpenObject(t, idOf("1F"), QvDb::kForRead), Qvhx::eOk);
    // The part of the vector between the two points that lies along the normal; it is 0 when both
    // are in the text's plane.
    const double offPlane = (t->position() - t->alignmentPoint()).dotProduct(t->normal());
    EXPECT_NEAR(offPlane, 0.0, 1e-9);
    expectNear(t->alignmentPoint(), {-40, 10, 0});
    t->close();
}

}  // namespace

// A uniform scale of a paragraph scales the heights written into its contents too: the
// paragraph looks the same, only larger; rotating or moving it leaves them as written.
TEST_F(Transforms, ScalingAParagraphScalesTheHeightsInItsContents)
{
    const struct {
        const char* name;
        QvGeMatrix3d matrix;
        double factor;
    } cases[] = {
        {"scaled", QvGeMatrix3d::scaling(2.0, QvGePoint3d(5, 5, 0)), 2.0},
        {"turned", QvGeMatrix3d::rotation(0.3, QvGeVector3d::kZAxis), 1.0},
    };
    // \H1.5; is an absolute height and must become \H3; when scaled by 2, while \H0.5x is a factor
    // on the height around it and must stay as written.
    const wchar_t* original = L"{\\H1.5;Title}\\Psmall {\\H0.5x;half}";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvDbMText* m = nullptr;
        ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
        // Both cases use the same paragraph, so the contents are put back first; otherwise the
        // second would start from the \H3; left by the first.
        ASSERT_EQ(m->setContents(original), Qvhx::eOk);
        // Measured afresh for each case, since the first one leaves the paragraph twice as large.
        const double width = m->actualWidth(), height = m->actualHeight(nullptr);
        m->close();
        ASSERT_EQ(transform("30", c.matrix), Qvhx::eOk);
        ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForRead), Qvhx::eOk);
        EXPECT_EQ(std::wstring(m->contents()),
                  c.factor == 1.0 ? std::wstring(original) : std::wstring(L"{\\H3;Title}\\Psmall {\\H0.5x;half}"));
        EXPECT_NEAR(m->actualWidth(), c.factor * width, 1e-9);
        EXPECT_NEAR(m->actualHeight(nullptr), c.factor * height, 1e-9);
        m->close();
    }
    expectNothingHeld();
}
