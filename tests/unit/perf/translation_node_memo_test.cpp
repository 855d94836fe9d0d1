// A pair of systems kept by the bytes of the two short nodes that named it answers only
// what the nodes name again: another code, type or UCS, no drawing, a fault, a pair made
// anew in its place each answer as the matrix made anew, to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

const qvsim::Ucs kTurned{{10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}};

void expectSameBits(const QvGePoint3d& got, const QvGePoint3d& want, const std::string& when)
{
    EXPECT_EQ(std::memcmp(&got.x, &want.x, sizeof(double)), 0) << when << " x " << got.x << " want " << want.x;
    EXPECT_EQ(std::memcmp(&got.y, &want.y, sizeof(double)), 0) << when << " y " << got.y << " want " << want.y;
    EXPECT_EQ(std::memcmp(&got.z, &want.z, sizeof(double)), 0) << when << " z " << got.z << " want " << want.z;
}

// The matrix to world of a code as systemOf reads it, in the current drawing's UCS (the
// world-aligned one with no drawing).
QvGeMatrix3d codeToWorld(int code)
{
    if (code == 0)
        return QvGeMatrix3d();
    const qvsim::Database* db = qvsim::currentDatabase();
    return qvsim::ucsToWorld(db ? db->ucs() : qvsim::Ucs{});
}

QvGePoint3d anew(const QvGePoint3d& p, const QvGeMatrix3d& fromToWorld, const QvGeMatrix3d& toToWorld)
{
    QvGePoint3d q = p;
    return q.transformBy(toToWorld.inverse() * fromToWorld);
}

class TranslationNodeMemo : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
        // Made as a module makes them: zeroed nodes of the host's, the same two each time.
        from = qvutNewRb(TypeShort);
        to = qvutNewRb(TypeShort);
        ASSERT_TRUE(from && to);
    }
    void TearDown() override
    {
        qvutRelRb(to);
        qvutRelRb(from);
        HostFixture::TearDown();
    }
    // Translates p between the two nodes as they are and checks the answer against the
    // matrix made anew for the codes they hold.
    void expectCodes(int fromCode, int toCode, const QvGePoint3d& p, const std::string& when)
    {
        QvGePoint3d got(7.0, 7.0, 7.0);
        ASSERT_EQ(qvedTrans(p, from, to, 0, got), ResultNormal) << when;
        expectSameBits(got, anew(p, codeToWorld(fromCode), codeToWorld(toCode)), when);
    }
    void expectError(const QvGePoint3d& p, const std::string& when)
    {
        QvGePoint3d got(7.0, 7.0, 7.0);
        EXPECT_EQ(qvedTrans(p, from, to, 0, got), ResultError) << when;
        expectSameBits(got, QvGePoint3d(7.0, 7.0, 7.0), when + ": left as it was");
    }
    // Names the text 1A (in the XY plane) by its entity name.
    void nameText(resbuf& n)
    {
        EntityName name = {0, 0};
        ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
        n.restype = TypeEntityName;
        n.resval.rlname[0] = name[0];
        n.resval.rlname[1] = name[1];
    }
    // A node's byte at `offset`, the code's word and value alike.
    static void setByte(resbuf* n, std::size_t offset, unsigned char value)
    {
        std::memcpy(reinterpret_cast<unsigned char*>(n) + offset, &value, 1);
    }
    resbuf* from = nullptr;
    resbuf* to = nullptr;
};

const QvGePoint3d kPoints[] = {{3.0, -4.0, 5.0}, {-0.0, 2.0, -0.0}, {1.0, std::numeric_limits<double>::infinity(), 0.0}};

// The same two nodes hold one pair after another, each met again and again, in the world's
// UCS and in a turned one: every answer is that pair's.
TEST_F(TranslationNodeMemo, TheSameNodesHoldingEachPairInTurnAnswerForIt)
{
    struct Pair {
        int from, to;
    } const pairs[] = {{0, 1}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 1}, {1, 0}};
    for (const qvsim::Ucs& u : {qvsim::Ucs{}, kTurned, kTurned, qvsim::Ucs{}}) {
        db().setUcs(u);
        for (const Pair& pair : pairs) {
            from->resval.rint = static_cast<short>(pair.from);
            to->resval.rint = static_cast<short>(pair.to);
            for (const QvGePoint3d& p : kPoints)
                expectCodes(pair.from, pair.to, p,
                            std::to_string(pair.from) + " to " + std::to_string(pair.to) +
                                (u == qvsim::Ucs{} ? " in the world's UCS" : " in a turned UCS"));
        }
    }
}

// After the pair is kept by its nodes, a change to any byte that names a system (code,
// type) is another system or none; a change to a byte that names none (the spare ones
// after the type and after the code) is the same system, answered again.
TEST_F(TranslationNodeMemo, EachByteThatNamesTheSystemIsComparedAndTheSpareOnesDoNotMatter)
{
    db().setUcs(kTurned);
    const QvGePoint3d p(1.5, -2.25, 3.0);
    struct Case {
        const char* what;
        bool second;              // the change is to the second node
        std::size_t offset;
        unsigned char value;
        int fromCode, toCode;  // what the nodes then name; -1: no system
    };
    const std::size_t type = offsetof(resbuf, restype), value = offsetof(resbuf, resval);
    const Case cases[] = {
        {"first code 0 to 1", false, value, 1, 1, 1},
        {"second code 1 to 0", true, value, 0, 0, 0},
        {"first code 2", false, value, 2, -1, -1},
        {"second code 2", true, value, 2, -1, -1},
        {"first code 256", false, value + 1, 1, -1, -1},
        {"second code 257", true, value + 1, 1, -1, -1},
        {"first type long", false, type, static_cast<unsigned char>(TypeLong & 0xFF), 0, 1},
        {"second type long", true, type, static_cast<unsigned char>(TypeLong & 0xFF), 0, 1},
        {"first type real", false, type, static_cast<unsigned char>(TypeReal & 0xFF), -1, -1},
        {"second type point", true, type, static_cast<unsigned char>(TypePoint & 0xFF), -1, -1},
        {"first type's high byte", false, type + 1, 0x7F, -1, -1},
        {"first spare byte after the type", false, type + 2, 0xA5, 0, 1},
        {"second spare byte after the type", true, type + 7, 0xFF, 0, 1},
        {"first spare byte after the code", false, value + 2, 0x5A, 0, 1},
        {"second spare byte after the code", true, value + 7, 0x01, 0, 1},
        {"first byte past the code's word", false, value + 8, 0x33, 0, 1},
    };
    for (const Case& c : cases) {
        // Fresh nodes of world to UCS, kept by their bytes.
        std::memset(reinterpret_cast<unsigned char*>(from) + type, 0, sizeof(resbuf) - type);
        std::memset(reinterpret_cast<unsigned char*>(to) + type, 0, sizeof(resbuf) - type);
        from->restype = TypeShort;
        to->restype = TypeShort;
        from->resval.rint = 0;
        to->resval.rint = 1;
        expectCodes(0, 1, p, std::string(c.what) + ", before");
        expectCodes(0, 1, p, std::string(c.what) + ", kept");
        const resbuf keptTo = *to;
        setByte(c.second ? to : from, c.offset, c.value);
        // A long code is read from the four bytes of the value: the change leaves it 0 or 1.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.fromCode < 0)
                expectError(p, c.what);
            else
                expectCodes(c.fromCode, c.toCode, p, std::string(c.what) + (twice ? ", again" : ""));
        }
        *to = keptTo;
    }
}

// The nodes' bytes are the same but what they name is not: a UCS set anew, no drawing,
// another drawing's UCS.
TEST_F(TranslationNodeMemo, TheSameBytesUnderAnotherUcsOrNoDrawingAnswerForIt)
{
    from->resval.rint = 1;
    to->resval.rint = 0;
    const QvGePoint3d p(1.5, -2.25, 3.0);
    qvsim::Database* drawing = qvsim::currentDatabase();
    for (int round = 0; round < 2; ++round) {
        db().setUcs(qvsim::Ucs{});
        expectCodes(1, 0, p, "the world's UCS");
        expectCodes(1, 0, p, "the world's UCS, kept");
        db().setUcs(kTurned);
        expectCodes(1, 0, p, "turned");
        expectCodes(1, 0, p, "turned, kept");
        qvsim::setCurrentDatabase(nullptr);
        expectCodes(1, 0, p, "no drawing");
        expectCodes(1, 0, p, "no drawing, kept");
        qvsim::setCurrentDatabase(drawing);
        expectCodes(1, 0, p, "the drawing again");
        db().setUcs(kTurned);  // the same UCS set again: a new stamp
        expectCodes(1, 0, p, "turned again");
    }
}

// A fault armed after the pair is kept fails the call; a displacement leaves the
// translation column out; both with the kept nodes.
TEST_F(TranslationNodeMemo, AFaultAndADisplacementGoTheirOwnWayWithTheKeptNodes)
{
    db().setUcs(kTurned);
    from->resval.rint = 0;
    to->resval.rint = 1;
    const QvGePoint3d p(1.5, -2.25, 3.0);
    expectCodes(0, 1, p, "kept");
    qvsim::armFault(qvsim::Fault::Trans, 1);
    expectError(p, "the armed call");
    qvsim::disarmFaults();
    expectCodes(0, 1, p, "after the fault");
    QvGePoint3d got;
    ASSERT_EQ(qvedTrans(p, from, to, 1, got), ResultNormal);
    QvGeVector3d want = p.asVector();
    want.transformBy(codeToWorld(1).inverse() * codeToWorld(0));
    expectSameBits(got, QvGePoint3d(want.x, want.y, want.z), "a displacement");
    expectCodes(0, 1, p, "after the displacement");
}

// The kept pairs are few: a pair kept by its nodes whose place is taken by another pair
// (made for an entity's system) is not answered for by the nodes, wherever the new pair
// stands among the two used last.
TEST_F(TranslationNodeMemo, APairMadeInTheKeptPairsPlaceIsNotAnsweredForByItsNodes)
{
    db().setUcs(kTurned);
    QvDbImpObject* record = qvsim::resolveObjectId(idOf("1A"));
    const QvGeVector3d normalBefore = record->normal;
    resbuf entity{};
    nameText(entity);
    const QvGePoint3d p(1.5, -2.25, 3.0);
    for (int others = 1; others <= 9; ++others) {
        from->resval.rint = 0;
        to->resval.rint = 1;
        expectCodes(0, 1, p, "kept");
        expectCodes(0, 1, p, "kept, again");
        for (int i = 0; i < others; ++i) {
            // A normal of its own for each: a pair of its own, made anew.
            record->normal = QvGeVector3d(0.1 * (i + 1), 0.05 * others, 1.0).normal();
            QvGePoint3d got;
            ASSERT_EQ(qvedTrans(p, &entity, to, 0, got), ResultNormal);
            expectSameBits(got, anew(p, qvsim::entityToWorld(record->normal), codeToWorld(1)), "the entity's");
        }
        expectCodes(0, 1, p, "after " + std::to_string(others) + " other pairs");
        expectCodes(0, 1, p, "after " + std::to_string(others) + " other pairs, again");
    }
    record->normal = normalBefore;
}

// Only two short nodes are kept by their bytes: an entity's name holds its system in the
// entity, whose plane may change, or which may be erased, between two calls.
TEST_F(TranslationNodeMemo, AnEntitysNodeIsNeverKeptByItsBytes)
{
    db().setUcs(kTurned);
    QvDbImpObject* record = qvsim::resolveObjectId(idOf("1A"));
    const QvGeVector3d normalBefore = record->normal;
    qvutRelRb(to);
    to = qvutNewRb(TypeEntityName);
    ASSERT_TRUE(to);
    nameText(*to);
    from->resval.rint = 1;
    const QvGePoint3d p(1.5, -2.25, 3.0);
    for (const QvGeVector3d& normal : {QvGeVector3d(0.0, 0.0, 1.0), QvGeVector3d(0.6, 0.0, 0.8),
                                       QvGeVector3d(0.0, 0.6, 0.8), QvGeVector3d(0.0, 0.0, -1.0)}) {
        record->normal = normal;
        for (int twice = 0; twice < 2; ++twice) {
            QvGePoint3d got;
            ASSERT_EQ(qvedTrans(p, from, to, 0, got), ResultNormal);
            expectSameBits(got, anew(p, codeToWorld(1), qvsim::entityToWorld(normal)), "to the entity");
        }
    }
    db().setErased(*record, true);
    expectError(p, "to the erased entity");
    db().setErased(*record, false);
    record->normal = normalBefore;
}

}  // namespace
