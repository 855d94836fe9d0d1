// Coordinate systems: the arbitrary-axis rule, and world <-> UCS <-> entity round trips
// for points and displacements.
#include <gtest/gtest.h>

#include <cmath>

#include "hostsim/geometry/coords.h"

namespace qvsim {
namespace {

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const QvGeVector3d& a, const QvGeVector3d& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ArbitraryAxis, PicksTheWorldAxisByTheNormal)
{
    const struct {
        QvGeVector3d normal, xAxis;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, {-1, 0, 0}},      // Wy x N for a normal near z
        {{0, 0, 5}, {1, 0, 0}},        // length does not matter
        {{1, 0, 0}, {0, 1, 0}},        // Wz x N otherwise
        {{0, -1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}},        // no normal: the world's plane
    };
    for (const auto& c : cases)
        expectNear(arbitraryXAxis(c.normal), c.xAxis);
    // Just inside and just outside the 1/64 limit.
    const QvGeVector3d inside(1.0 / 65, 0, 1), outside(1.0 / 63, 0, 1);
    expectNear(arbitraryXAxis(inside), QvGeVector3d::kYAxis.crossProduct(inside.normal()).normal());
    expectNear(arbitraryXAxis(outside), QvGeVector3d::kZAxis.crossProduct(outside.normal()).normal());
}

TEST(EntitySystem, IsARightHandedFrameOnTheNormal)
{
    for (const QvGeVector3d n : {QvGeVector3d(1, 2, 3), QvGeVector3d(0.01, 0.005, -1), QvGeVector3d(-4, 0, 0)}) {
        QvGePoint3d o;
        QvGeVector3d x, y, z;
        entityToWorld(n).getCoordSystem(o, x, y, z);
        expectNear(o, QvGePoint3d::kOrigin);
        expectNear(z, n.normal());
        expectNear(x.crossProduct(y), z);
        EXPECT_NEAR(x.length(), 1.0, 1e-12);
        EXPECT_NEAR(x.dotProduct(y), 0.0, 1e-12);
    }
}

TEST(Ucs, AxesAreMadeOrthonormal)
{
    const Ucs ucs{{10, 5, 2}, {2, 2, 0}, {0, 1, 0}};  // y not square to x: re-derived
    QvGePoint3d o;
    QvGeVector3d x, y, z;
    ucsToWorld(ucs).getCoordSystem(o, x, y, z);
    expectNear(o, ucs.origin);
    expectNear(x, QvGeVector3d(1, 1, 0).normal());
    expectNear(y, QvGeVector3d(-1, 1, 0).normal());
    expectNear(z, QvGeVector3d::kZAxis);
    // A moved UCS: the world origin lies 10 to its -x.
    expectNear(QvGePoint3d(0, 0, 0).transformBy(worldToUcs(Ucs{{10, 0, 0}})), QvGePoint3d(-10, 0, 0));
    // Axes that span no plane fall back to the world's axes at the origin.
    QvGePoint3d p(1, 2, 3);
    expectNear(p.transformBy(ucsToWorld(Ucs{{1, 1, 1}, {1, 0, 0}, {2, 0, 0}})), QvGePoint3d(2, 3, 4));
}

TEST(RoundTrips, WorldUcsAndEntityForPointsAndDisplacements)
{
    const Ucs ucs{{3, -7, 2}, QvGeVector3d(1, 0, 0).rotateBy(0.9, QvGeVector3d(1, 1, 1)),
                  QvGeVector3d(0, 1, 0).rotateBy(0.9, QvGeVector3d(1, 1, 1))};
    const QvGeVector3d normal(0.3, -0.6, 0.74);
    const QvGePoint3d inEntity(12.5, -3.25, 0.8);

    // entity -> world -> UCS -> world -> entity
    QvGePoint3d p = inEntity;
    p.transformBy(entityToWorld(normal));
    const QvGePoint3d inWorld = p;
    p.transformBy(worldToUcs(ucs));
    const QvGePoint3d inUcs = p;
    p.transformBy(ucsToWorld(ucs));
    expectNear(p, inWorld, 1e-12);
    p.transformBy(worldToEntity(normal));
    expectNear(p, inEntity, 1e-12);
    // Straight from the entity's system to the UCS gives the same point.
    QvGePoint3d direct = inEntity;
    direct.transformBy(worldToUcs(ucs) * entityToWorld(normal));
    expectNear(direct, inUcs, 1e-12);

    // A displacement ignores the UCS origin: the difference of two translated points.
    const QvGePoint3d other(-1, 4, 0.8);
    QvGeVector3d d = other - inEntity;
    d.transformBy(entityToWorld(normal));
    d.transformBy(worldToUcs(ucs));
    QvGePoint3d a = inEntity, b = other;
    a.transformBy(worldToUcs(ucs) * entityToWorld(normal));
    b.transformBy(worldToUcs(ucs) * entityToWorld(normal));
    expectNear(d, b - a, 1e-12);
    d.transformBy(ucsToWorld(ucs));
    d.transformBy(worldToEntity(normal));
    expectNear(d, other - inEntity, 1e-12);
}

}  // namespace
}  // namespace qvsim
