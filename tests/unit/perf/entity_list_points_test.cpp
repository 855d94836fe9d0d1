// A text's points in its list (groups 10 and 11) are, to the bit, the world points put
// through the arbitrary-axis matrix of its normal, whatever normal was asked for between.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/kept_own_system.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/geometry/coords.h"
#include "tests/support/host_fixture.h"

namespace {

// Compares points by their bits, first in the lists qvdbEntGet returns for texts of many normals,
// then straight through inKeptSystem with matrices set by hand. In both tests the expected point
// comes from QvGePoint3d::transformBy. The list test visits the texts in two orders, so that a
// matrix kept from an earlier call is met both when it fits the next normal and when it does not.
std::uint64_t bitsOf(double v)
{
    // Comparing doubles with == would take -0.0 and 0.0 as equal; their bits differ in the sign.
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

const resbuf* groupOf(const resbuf* list, short code)
{
    // Stops at the first node with the code, and gives null for an empty list or an absent code,
    // which expectSameBits reports.
    while (list && list->restype != code)
        list = list->rbnext;
    return list;
}

void expectSameBits(const resbuf* node, const QvGePoint3d& want)
{
    // A fatal failure here leaves only this helper, so the caller still checks its other point and
    // releases the list.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(bitsOf(node->resval.rpoint[0]), bitsOf(want.x)) << node->restype << " x";
    EXPECT_EQ(bitsOf(node->resval.rpoint[1]), bitsOf(want.y)) << node->restype << " y";
    EXPECT_EQ(bitsOf(node->resval.rpoint[2]), bitsOf(want.z)) << node->restype << " z";
}

class EntityListPoints : public qvtest::HostFixture {};

TEST_F(EntityListPoints, TextPointsAreTheWorldPointsThroughTheNormalsMatrix)
{
    newDocument();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<QvGeVector3d> normals = {
        {0, 0, 1}, {0, 0, -1}, {0, 0, 2}, {1e-3, 0, 1}, {0.6, -0.8, 0}, {1, 1, 1}, {0, 0, 0}, {-0.0, 0.0, 1}, {1, 0, 0},
    };
    const std::vector<QvGePoint3d> points = {
        {0, 0, 0}, {-0.0, -0.0, -0.0}, {1.5, -2.25, 3}, {-0.0, 7, -0.0}, {1e300, -1e300, 5}, {tiny, -tiny, 0}, {123456.789, 0.1, -0.3},
    };
    std::vector<QvDbObjectId> ids;
    std::vector<const qvsim::TextRecord*> texts;
    // Nine normals by seven points make 63 texts, with the text of normal n and point i at index
    // 7n + i.
    for (const QvGeVector3d& n : normals)
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto record = qvsim::newRecord(qvsim::EntityKind::Text);
            auto& t = qvsim::asTextRecord(*record);
            t.normal = n;
            t.position = points[i];
            // Shifted by three so that the two points of a text differ: point 5 is paired with
            // point (5 + 3) % 7 = 1.
            t.alignment = points[(i + 3) % points.size()];
            t.text = L"p";
            QvDbImpObject* r = db().appendToModelSpace(std::move(record));
            ASSERT_NE(r, nullptr);
            ids.push_back(qvsim::objectIdOf(*r));
            texts.push_back(&qvsim::asTextRecord(*r));
        }
    // Each text's list twice in a row, then after another normal's matrix was asked for,
    // then in an order that changes the normal at every list.
    auto check = [&](std::size_t i) {
        SCOPED_TRACE(i);
        const qvsim::TextRecord& t = *texts[i];
        EntityName name = {0, 0};
        ASSERT_EQ(qvdbGetXelName(name, ids[i]), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        ASSERT_NE(list, nullptr);
        // Copies, because transformBy changes the point it is called on and the record is read
        // again by later checks.
        QvGePoint3d position = t.position, alignment = t.alignment;
        const QvGeMatrix3d toOwn = qvsim::worldToEntity(t.normal);
        expectSameBits(groupOf(list, 10), position.transformBy(toOwn));
        expectSameBits(groupOf(list, 11), alignment.transformBy(toOwn));
        qvutRelRb(list);
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        check(i);
        check(i);
        (void)qvsim::heldWorldToEntity(QvGeVector3d(0.3, 0.4, 0.5));
        check(i);
    }
    for (std::size_t step = 0; step < texts.size(); ++step)
        check((step * points.size() + step / normals.size()) % texts.size());
    expectNothingHeld();
}

}  // namespace

namespace {

// Matrices near the unit one: only the unit one takes the sums of zero products, and
// every one answers what QvGePoint3d::transformBy answers.
TEST(KeptOwnSystem, OnlyTheUnitMatrixTakesTheShortSumsAndEveryMatrixAnswersTheSame)
{
    // The nearest double above 1, so a comparison with any tolerance would wrongly take it for 1.
    const double up = std::nextafter(1.0, 2.0);
    const struct {
        const char* what;
        int row, col;
        double value;
        bool unit;
    } cases[] = {
        {"the world's own normal", 0, 3, -0.0, true},  {"a move of +0", 1, 3, 0.0, false},
        {"a move of -0 and one of 1", 2, 3, 1.0, false}, {"an entry of -0", 0, 1, -0.0, false},
        {"a diagonal past 1", 1, 1, up, false},          {"a bottom row not the identity's", 3, 0, 5.0, true},
    };
    const std::vector<QvGePoint3d> points = {{-0.0, 0.0, -0.0}, {-0.0, -0.0, -0.0}, {0.0, -0.0, 0.0}, {1.5, -0.0, 2}, {-3, 4, -0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvsim::KeptOwnSystem k;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                k.fromWorld[r][col] = r == col ? 1.0 : 0.0;
        // Adding -0.0 leaves every number as it was, while adding +0.0 turns -0.0 into +0.0. That
        // is why a move of +0 must not count as unit.
        for (int r = 0; r < 3; ++r)
            k.fromWorld[r][3] = -0.0;
        k.fromWorld[c.row][c.col] = c.value;
        // Worked out after the case's entry is written, so that the flag belongs to the matrix
        // under test.
        k.unit = qvsim::isUnitMatrix(k.fromWorld);
        EXPECT_EQ(k.unit, c.unit);
        QvGeMatrix3d m;
        std::memcpy(m.entry, k.fromWorld, sizeof m.entry);
        for (const QvGePoint3d& p : points) {
            QvGePoint3d want = p;
            want.transformBy(m);
            const QvGePoint3d got = qvsim::inKeptSystem(k, p);
            EXPECT_EQ(bitsOf(got.x), bitsOf(want.x));
            EXPECT_EQ(bitsOf(got.y), bitsOf(want.y));
            EXPECT_EQ(bitsOf(got.z), bitsOf(want.z));
        }
    }
}

}  // namespace
