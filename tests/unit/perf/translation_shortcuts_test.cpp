// The shortcuts of point translation and of the turn about the Z axis answer, to the
// bit, what the general sums give: signed zeros, infinities and NaNs included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "host/qvge.h"
#include "hostsim/db/current_database.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/faults/faults.h"
#include "hostsim/geometry/coords.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Odd coordinates first among plain ones: a -0 that the sums turn +0, an infinity or NaN
// that a zero entry's product turns NaN in another coordinate.
const std::vector<QvGePoint3d>& points()
{
    static const std::vector<QvGePoint3d> p = {
        {3.0, -4.0, 5.0},       {-0.0, -0.0, -0.0},  {0.0, 0.0, 0.0},      {-0.0, 2.0, -0.0},
        {-7.5, -0.0, 0.0},      {1e308, -1e308, 5e-324}, {kInf, 1.0, 2.0}, {1.0, kInf, 0.0},
        {1.0, 2.0, -kInf},      {kNaN, 0.0, 0.0},    {0.0, kNaN, -0.0},    {-1e-310, 1e-300, -3.25},
    };
    return p;
}

std::string describe(const QvGePoint3d& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

void expectSameBits(const QvGePoint3d& got, const QvGePoint3d& want, const std::string& when)
{
    EXPECT_EQ(std::memcmp(&got.x, &want.x, sizeof(double)), 0) << when << " x " << got.x << " want " << want.x;
    EXPECT_EQ(std::memcmp(&got.y, &want.y, sizeof(double)), 0) << when << " y " << got.y << " want " << want.y;
    EXPECT_EQ(std::memcmp(&got.z, &want.z, sizeof(double)), 0) << when << " z " << got.z << " want " << want.z;
}

// The same, but a NaN answers for any NaN: a turn by an infinite or NaN angle takes its
// NaNs from the C library's sine and cosine, whose sign and payload differ between the
// library's entry points (a sine alone, or a sine and cosine together) on some systems.
void expectSameBitsOrNaNs(const QvGePoint3d& got, const QvGePoint3d& want, const std::string& when)
{
    auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
    };
    EXPECT_TRUE(same(got.x, want.x)) << when << " x " << got.x << " want " << want.x;
    EXPECT_TRUE(same(got.y, want.y)) << when << " y " << got.y << " want " << want.y;
    EXPECT_TRUE(same(got.z, want.z)) << when << " z " << got.z << " want " << want.z;
}

// A system as the module names it, with the matrix to world it stands for.
struct System {
    const char* name;
    resbuf node;
    std::function<QvGeMatrix3d()> toWorld;
};

class TranslationShortcuts : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");  // the world's own UCS; 1A in the XY plane, 1F facing down
    }
    resbuf codeNode(short type, int code)
    {
        resbuf n{};
        n.restype = type;
        if (type == TypeShort)
            n.resval.rint = static_cast<short>(code);
        else
            n.resval.rlong = code;
        return n;
    }
    resbuf entityNode(const char* handle, short type = TypeEntityName)
    {
        EntityName name = {0, 0};
        EXPECT_EQ(qvdbGetXelName(name, idOf(handle)), Qvhx::eOk);
        resbuf n{};
        n.restype = type;
        n.resval.rlname[0] = name[0];
        n.resval.rlname[1] = name[1];
        return n;
    }
    std::vector<System> systems()
    {
        auto ownOf = [this](const char* handle) {
            const QvDbImpObject* r = qvsim::resolveObjectId(idOf(handle));
            return [r] { return qvsim::entityToWorld(r->normal); };
        };
        return {
            {"1A", entityNode("1A"), ownOf("1A")},
            {"UCS", codeNode(TypeShort, 1), [this] { return qvsim::ucsToWorld(db().ucs()); }},
            {"world", codeNode(TypeShort, 0), [] { return QvGeMatrix3d(); }},
            {"1A as -1", entityNode("1A", -1), ownOf("1A")},
            {"UCS long", codeNode(TypeLong, 1), [this] { return qvsim::ucsToWorld(db().ucs()); }},
            {"1F", entityNode("1F"), ownOf("1F")},
            {"world long", codeNode(TypeLong, 0), [] { return QvGeMatrix3d(); }},
        };
    }
};

// The general path: the matrix made anew, then QvGePoint3d's sums (or QvGeVector3d's,
// for a displacement).
QvGePoint3d translatedAnew(const QvGePoint3d& p, const System& from, const System& to, int displacement)
{
    const QvGeMatrix3d m = to.toWorld().inverse() * from.toWorld();
    if (displacement) {
        QvGeVector3d v = p.asVector();
        v.transformBy(m);
        return {v.x, v.y, v.z};
    }
    QvGePoint3d q = p;
    return q.transformBy(m);
}

TEST_F(TranslationShortcuts, EveryPairAnswersAsTheMatrixMadeAnew)
{
    const qvsim::Ucs turned{{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}};
    const std::vector<System> sys = systems();
    // Each UCS twice, so that the kept pairs of the first round are met again; the pairs
    // run in an order where a pair used last, the one before and a new one alternate.
    auto check = [&](const System& from, const System& to, int displacement, const QvGePoint3d& p) {
        QvGePoint3d got(123.0, 456.0, 789.0);
        ASSERT_EQ(qvedTrans(p, &from.node, &to.node, displacement, got), ResultNormal);
        expectSameBits(got, translatedAnew(p, from, to, displacement),
                       std::string(from.name) + " to " + to.name + " of " + describe(p) +
                           (displacement ? " as a displacement" : "") +
                           (db().ucs() == qvsim::Ucs{} ? " in the world's UCS" : " in a turned UCS"));
    };
    const System &text = sys[0], &ucs = sys[1], &world = sys[2];
    for (const qvsim::Ucs& u : {qvsim::Ucs{}, turned, qvsim::Ucs{}, turned}) {
        db().setUcs(u);
        // The pairs a command uses over and over, kept from before the UCS changed.
        for (const QvGePoint3d& p : points()) {
            check(text, ucs, 0, p);
            check(ucs, world, 0, p);
        }
        for (int round = 0; round < 2; ++round)
            for (const System& from : sys)
                for (const System& to : sys)
                    for (int displacement : {0, 1})
                        for (const QvGePoint3d& p : points())
                            check(from, to, displacement, p);
        for (const QvGePoint3d& p : points()) {
            check(text, ucs, 0, p);
            check(ucs, world, 0, p);
        }
    }
}

TEST_F(TranslationShortcuts, WhatNamesNoSystemFailsAfterAKeptPairToo)
{
    const resbuf entity = entityNode("1A"), ucs = codeNode(TypeShort, 1), world = codeNode(TypeShort, 0),
                 noCode = codeNode(TypeShort, 2);
    resbuf real{};
    real.restype = TypeReal;
    real.resval.rreal = 1.0;
    const QvGePoint3d p(1.0, 2.0, 3.0);
    QvGePoint3d got;
    ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);  // the pairs the cases below start from
    ASSERT_EQ(qvedTrans(p, &world, &ucs, 0, got), ResultNormal);
    struct Case {
        const char* what;
        const resbuf *from, *to;
    } cases[] = {
        {"no first node", nullptr, &ucs}, {"no second node", &entity, nullptr}, {"code 2 first", &noCode, &ucs},
        {"code 2 second", &entity, &noCode}, {"a real first", &real, &ucs}, {"a real second", &world, &real},
    };
    for (const Case& c : cases) {
        got = QvGePoint3d(9.0, 9.0, 9.0);
        EXPECT_EQ(qvedTrans(p, c.from, c.to, 0, got), ResultError) << c.what;
        expectSameBits(got, QvGePoint3d(9.0, 9.0, 9.0), std::string(c.what) + ": left as it was");
    }

    // A normal whose bits spell the UCS's key is still an entity's system: the kinds differ.
    db().setUcs({{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}});
    QvDbImpObject* odd = qvsim::resolveObjectId(idOf("1A"));
    const QvGeVector3d normalBefore = odd->normal;
    const std::uint64_t stamp = db().ucsStamp();
    std::memcpy(&odd->normal.x, &stamp, sizeof stamp);
    odd->normal.y = odd->normal.z = 0.0;
    ASSERT_EQ(qvedTrans(p, &ucs, &world, 0, got), ResultNormal);
    ASSERT_EQ(qvedTrans(p, &entity, &world, 0, got), ResultNormal);
    QvGePoint3d want = p;
    want.transformBy(QvGeMatrix3d().inverse() * qvsim::entityToWorld(odd->normal));
    expectSameBits(got, want, "a normal of the UCS key's bits");
    odd->normal = normalBefore;

    // A fault armed for the next translation fails it, kept pair or not.
    qvsim::armFault(qvsim::Fault::Trans, 1);
    EXPECT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultError);
    qvsim::disarmFaults();
    EXPECT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);

    // An erased entity names no system, though its pair was used last.
    QvDbImpObject* record = qvsim::resolveObjectId(idOf("1A"));
    db().setErased(*record, true);
    EXPECT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultError);
    db().setErased(*record, false);
    EXPECT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);
}

// A kept pair's first system is the entity's normal, each coordinate's word compared: a
// normal that differs from the kept one in any single coordinate makes its own matrix.
TEST_F(TranslationShortcuts, ANormalDifferingInOneCoordinateIsAnotherSystem)
{
    const resbuf entity = entityNode("1A"), ucs = codeNode(TypeShort, 1), world = codeNode(TypeShort, 0);
    QvDbImpObject* record = qvsim::resolveObjectId(idOf("1A"));
    const QvGeVector3d before = record->normal;
    const QvGePoint3d p(1.5, -2.25, 3.0);
    struct Case {
        QvGeVector3d kept, then;
    } cases[] = {
        {{0.0, 0.0, 1.0}, {0.3, 0.0, 1.0}},   {{0.0, 0.0, 1.0}, {0.0, 0.3, 1.0}},
        {{0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}},  {{0.6, 0.0, 0.8}, {0.6, 0.0, -0.8}},
        {{0.6, 0.0, 0.8}, {-0.6, 0.0, 0.8}},  {{0.6, 0.0, 0.8}, {0.6, 0.5, 0.8}},
    };
    for (const Case& c : cases) {
        // The pair of the kept normal is the one before last, the one from the world last.
        record->normal = c.kept;
        QvGePoint3d got;
        ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);
        ASSERT_EQ(qvedTrans(p, &world, &ucs, 0, got), ResultNormal);
        record->normal = c.then;
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(qvedTrans(p, &entity, &ucs, 0, got), ResultNormal);
            QvGePoint3d want = p;
            want.transformBy(qvsim::ucsToWorld(db().ucs()).inverse() * qvsim::entityToWorld(c.then));
            expectSameBits(got, want, "normal (" + std::to_string(c.then.x) + ", " + std::to_string(c.then.y) +
                                          ", " + std::to_string(c.then.z) + ")");
        }
    }
    record->normal = before;
}

// With no drawing the UCS is the world-aligned one: a pair kept to a drawing's turned UCS
// does not answer for it, nor the other way round.
TEST_F(TranslationShortcuts, WithNoDrawingTheUcsIsTheWorldAlignedOne)
{
    const resbuf ucs = codeNode(TypeShort, 1), world = codeNode(TypeShort, 0);
    db().setUcs({{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}});
    qvsim::Database* drawing = qvsim::currentDatabase();
    const QvGePoint3d p(1.5, -2.25, 3.0);
    for (int round = 0; round < 2; ++round) {
        QvGePoint3d got;
        ASSERT_EQ(qvedTrans(p, &world, &ucs, 0, got), ResultNormal);
        QvGePoint3d want = p;
        want.transformBy(qvsim::ucsToWorld(drawing->ucs()).inverse());
        expectSameBits(got, want, "in the drawing's UCS");

        qvsim::setCurrentDatabase(nullptr);
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(qvedTrans(p, &world, &ucs, 0, got), ResultNormal);
            want = p;
            want.transformBy(qvsim::ucsToWorld(qvsim::Ucs{}).inverse());
            expectSameBits(got, want, "with no drawing");
        }
        qvsim::setCurrentDatabase(drawing);
    }
}

// A point's transform is its three sums of products, each in the order of its terms.
TEST(PointTransform, IsEachSumInTheOrderOfItsTerms)
{
    QvGeMatrix3d turn = QvGeMatrix3d::rotation(0.7, QvGeVector3d(1.0, -2.0, 0.5), QvGePoint3d(3.0, 1.0, -4.0));
    turn.entry[0][1] = -0.0;
    turn.entry[2][3] = 1e300;
    // Sums whose order shows: 1e16 + 1 + 1 is 1e16 from the left, 1e16 + 2 from the right.
    QvGeMatrix3d ones;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ones.entry[r][c] = 1.0;
    std::vector<QvGePoint3d> all = points();
    all.push_back({1e16, 1.0, 1.0});
    all.push_back({1.0, 1.0, 1e16});
    for (const QvGeMatrix3d& m : {turn, ones})
        for (const QvGePoint3d& p : all) {
            QvGePoint3d got = p;
            got.transformBy(m);
            const auto& e = m.entry;
            const QvGePoint3d want(((e[0][0] * p.x + e[0][1] * p.y) + e[0][2] * p.z) + e[0][3],
                                   ((e[1][0] * p.x + e[1][1] * p.y) + e[1][2] * p.z) + e[1][3],
                                   ((e[2][0] * p.x + e[2][1] * p.y) + e[2][2] * p.z) + e[2][3]);
            expectSameBits(got, want, "transform of " + describe(p));
        }
}

// The general rotation: the matrix made anew from an axis and centre of the same values.
QvGePoint3d rotatedAnew(QvGePoint3d p, double angle)
{
    return p.transformBy(QvGeMatrix3d::rotation(angle, QvGeVector3d(0.0, 0.0, 1.0), QvGePoint3d(0.0, 0.0, 0.0)));
}

// The turn kept before any is asked for is the one by +0 (each test runs in a process
// of its own, so this one meets it): it answers as that matrix made anew, and -0, whose
// bits differ, is not taken for it.
TEST(ZRotationShortcut, TheTurnKeptAtTheStartIsTheOneByZero)
{
    for (double a : {0.0, -0.0, 0.0})
        for (const QvGePoint3d& p : points()) {
            QvGePoint3d got = p;
            got.rotateBy(a, QvGeVector3d::kZAxis);
            expectSameBits(got, rotatedAnew(p, a), "angle " + std::to_string(a) + " of " + describe(p));
        }
}

TEST(ZRotationShortcut, TurnsAboutTheZAxisAsTheMatrixMadeAnew)
{
    // Repeated angles meet the kept matrix; the others replace it, NaNs of two payloads too.
    const double angles[] = {0.5,  0.5,   -0.0, 0.0,   1.5707963267948966, 0.5,   -2.0, 1e300,
                             kInf, kNaN, -kNaN, kNaN, 5e-324,             -0.0, 3.141592653589793};
    const QvGeVector3d zCopy(0.0, 0.0, 1.0);
    const QvGePoint3d originCopy(0.0, 0.0, 0.0);
    for (double a : angles)
        for (const QvGePoint3d& p : points()) {
            const std::string when = "angle " + std::to_string(a) + " of " + describe(p);
            // A finite angle's sines are the library's own, whichever entry point: every bit.
            const auto expect = std::isfinite(a) ? expectSameBits : expectSameBitsOrNaNs;
            const QvGePoint3d want = rotatedAnew(p, a);
            QvGePoint3d got = p;
            got.rotateBy(a, QvGeVector3d::kZAxis);
            expect(got, want, when);
            // The same values in other objects take the general path, and answer the same.
            got = p;
            got.rotateBy(a, zCopy, originCopy);
            expect(got, want, when + " through copies");
            got = p;
            got.rotateBy(a, QvGeVector3d::kZAxis);
            expect(got, want, when + " again");
        }
    // The Z axis about another point is no shortcut's.
    QvGePoint3d got(1.0, 0.0, 0.0);
    got.rotateBy(0.5, QvGeVector3d::kZAxis, QvGePoint3d(1.0, 1.0, 0.0));
    QvGePoint3d want(1.0, 0.0, 0.0);
    want.transformBy(QvGeMatrix3d::rotation(0.5, QvGeVector3d(0.0, 0.0, 1.0), QvGePoint3d(1.0, 1.0, 0.0)));
    expectSameBits(got, want, "about (1, 1, 0)");
}

}  // namespace
