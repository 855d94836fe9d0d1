// The small geometry types' lighter paths answer, to the bit, what the plain computation
// gives: a vector's length and unit vector, a coordinate system's matrix, and an entity's
// own system kept for the normal met last.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/qvge.h"
#include "hostsim/geometry/coords.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string bitsOf(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return std::to_string(d) + " (" + std::to_string(u) + ")";
}

void expectSameMatrix(const QvGeMatrix3d& got, const QvGeMatrix3d& want, const std::string& when)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(sameBits(got.entry[r][c], want.entry[r][c]))
                << when << " entry " << r << c << ": " << bitsOf(got.entry[r][c]) << " want "
                << bitsOf(want.entry[r][c]);
}

// Vectors whose sums of squares are odd: zeros of either sign, the smallest magnitudes,
// overflow to infinity, an infinity, and NaNs of either sign (each the only one).
const std::vector<QvGeVector3d>& vectors()
{
    static const std::vector<QvGeVector3d> v = {
        {3.0, -4.0, 12.0}, {-0.0, -0.0, -0.0}, {0.0, 0.0, 0.0},      {5e-324, 0.0, -5e-324},
        {1e-170, 0.0, 0.0}, {1e200, -1e200, 1.0}, {-kInf, 1.0, 0.0},  {0.0, kNaN, 1.0},
        {1.0, 2.0, -kNaN},  {1e-13, 0.0, 0.0},   {0.3, 0.1, -0.7},   {1.0, 1e-300, 1e-300},
    };
    return v;
}

TEST(VectorLength, IsTheRootOfTheSumOfSquaresAsTheLibraryGivesIt)
{
    for (const QvGeVector3d& v : vectors()) {
        const std::string when = "(" + bitsOf(v.x) + ", " + bitsOf(v.y) + ", " + bitsOf(v.z) + ")";
        const double want = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_TRUE(sameBits(v.length(), want)) << when << ": " << bitsOf(v.length()) << " want " << bitsOf(want);

        // A unit vector: each coordinate divided by that length, unless it is too short.
        QvGeVector3d unit = v;
        unit.normalize();
        const bool divided = want > QvGeContext::gTol.equalVector;
        const QvGeVector3d expected = divided ? QvGeVector3d(v.x / want, v.y / want, v.z / want) : v;
        EXPECT_TRUE(sameBits(unit.x, expected.x) && sameBits(unit.y, expected.y) && sameBits(unit.z, expected.z))
            << "unit of " << when;
        const QvGeVector3d other = v.normal();
        EXPECT_TRUE(sameBits(other.x, expected.x) && sameBits(other.y, expected.y) && sameBits(other.z, expected.z))
            << "normal() of " << when;
        EXPECT_EQ(v.isZeroLength(), want <= QvGeContext::gTol.equalVector) << when;
    }
}

TEST(CoordinateSystem, PutsEachAxisInItsColumnAndTheOriginInTheLast)
{
    const std::vector<QvGeVector3d>& v = vectors();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const QvGePoint3d origin(v[i].z, v[i].x, v[i].y);
        const QvGeVector3d& x = v[i];
        const QvGeVector3d& y = v[(i + 1) % v.size()];
        const QvGeVector3d& z = v[(i + 5) % v.size()];
        QvGeMatrix3d want;
        const QvGeVector3d axes[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) {
            want.entry[0][c] = axes[c].x;
            want.entry[1][c] = axes[c].y;
            want.entry[2][c] = axes[c].z;
        }
        want.entry[0][3] = origin.x;
        want.entry[1][3] = origin.y;
        want.entry[2][3] = origin.z;
        // Written over a matrix of other values, every entry is set, the last row too.
        QvGeMatrix3d got = QvGeMatrix3d::rotation(0.5, QvGeVector3d(1.0, 2.0, 3.0), QvGePoint3d(1.0, -1.0, 2.0));
        got.entry[3][1] = kNaN;
        got.entry[3][3] = -0.0;
        QvGeMatrix3d& same = got.setCoordSystem(origin, x, y, z);
        EXPECT_EQ(&same, &got);
        expectSameMatrix(got, want, "system " + std::to_string(i));

        QvGePoint3d o;
        QvGeVector3d gx, gy, gz;
        got.getCoordSystem(o, gx, gy, gz);
        EXPECT_TRUE(sameBits(o.x, origin.x) && sameBits(gx.y, x.y) && sameBits(gy.z, y.z) && sameBits(gz.x, z.x))
            << "read back, system " << i;
    }
}

// What an entity's own system is made of, worked out anew by the arbitrary-axis rule.
QvGeMatrix3d ownSystemAnew(const QvGeVector3d& normal)
{
    const QvGeVector3d n = normal.isZeroLength() ? QvGeVector3d::kZAxis : normal.normal();
    const QvGeVector3d x = qvsim::arbitraryXAxis(n);
    const QvGeVector3d y = n.crossProduct(x).normal();
    QvGeMatrix3d m;
    return m.setCoordSystem(QvGePoint3d::kOrigin, x, y, n);
}

TEST(OwnSystem, TheKeptNormalAnswersAsTheSystemMadeAnew)
{
    // Normals that follow each other, equal ones (the kept matrices), ones that differ in
    // a single bit of one coordinate or in the sign of a zero (new matrices), none.
    const std::vector<QvGeVector3d> normals = {
        {0.0, 0.0, 1.0},  {0.0, 0.0, 1.0},   {0.0, -0.0, 1.0},       {0.0, 0.0, 1.0},
        {0.0, 0.0, -1.0}, {0.6, 0.0, 0.8},   {0.6, 0.0, 0.8000000000000002}, {0.0, 0.0, 0.0},
        {0.0, 0.0, 0.0},  {1e-3, 0.0, 2.0},  {0.0, 0.0, 1.0},       {0.0, 0.0, 1.0},
    };
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const QvGeVector3d& n = normals[i];
        const QvGeMatrix3d toWorld = ownSystemAnew(n);
        const QvGeMatrix3d fromWorld = toWorld.inverse();
        const std::string when = "normal " + std::to_string(i);
        // Each asked for twice, in either order, by each of the four ways in.
        expectSameMatrix(qvsim::heldEntityToWorld(n), toWorld, when + " held to world");
        expectSameMatrix(qvsim::heldWorldToEntity(n), fromWorld, when + " held from world");
        expectSameMatrix(qvsim::worldToEntity(n), fromWorld, when + " from world");
        expectSameMatrix(qvsim::entityToWorld(n), toWorld, when + " to world");
        // A copy of the normal elsewhere is the same normal.
        const QvGeVector3d copy = n;
        expectSameMatrix(qvsim::heldEntityToWorld(copy), toWorld, when + " through a copy");
    }
}

}  // namespace
