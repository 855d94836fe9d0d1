// The arbitrary-axis rule and the UCS transforms.
#include "hostsim/geometry/coords.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qvsim {

namespace {

// A normal of no length has no plane: such an entity lies in the world's XY plane.
QvGeVector3d usableNormal(const QvGeVector3d& normal)
{
    return normal.isZeroLength() ? QvGeVector3d::kZAxis : normal.normal();
}

}  // namespace

QvGeVector3d arbitraryXAxis(const QvGeVector3d& normal)
{
    const QvGeVector3d n = usableNormal(normal);
    const double limit = 1.0 / 64.0;
    const QvGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                                ? QvGeVector3d::kYAxis.crossProduct(n)
                                : QvGeVector3d::kZAxis.crossProduct(n);
    return ax.normal();
}

namespace {

QvGeMatrix3d makeEntityToWorld(const QvGeVector3d& normal)
{
    const QvGeVector3d n = usableNormal(normal);
    const QvGeVector3d x = arbitraryXAxis(n);
    const QvGeVector3d y = n.crossProduct(x).normal();
    QvGeMatrix3d m;
    return m.setCoordSystem(QvGePoint3d::kOrigin, x, y, n);
}

}  // namespace

namespace detail {

constinit OwnSystem g_ownSystem{};

const OwnSystem& makeOwnSystem(const QvGeVector3d& normal)
{
    OwnSystem& last = g_ownSystem;
    std::memcpy(last.normal, &normal, sizeof last.normal);
    last.toWorld.m = makeEntityToWorld(normal);
    last.fromWorld.m = last.toWorld.m.inverse();
    last.made = true;
    return last;
}

}  // namespace detail

QvGeMatrix3d entityToWorld(const QvGeVector3d& normal) { return heldEntityToWorld(normal); }

QvGeMatrix3d worldToEntity(const QvGeVector3d& normal) { return heldWorldToEntity(normal); }

QvGeMatrix3d ucsToWorld(const Ucs& ucs)
{
    const QvGeVector3d x = ucs.xAxis.normal();
    const QvGeVector3d z = x.crossProduct(ucs.yAxis).normal();
    const QvGeVector3d y = z.crossProduct(x).normal();
    QvGeMatrix3d m;
    // Axes that span no plane (one of no length, or both parallel): the world's axes.
    if (x.isZeroLength() || z.isZeroLength())
        return m.setCoordSystem(ucs.origin, QvGeVector3d::kXAxis, QvGeVector3d::kYAxis, QvGeVector3d::kZAxis);
    return m.setCoordSystem(ucs.origin, x, y, z);
}

QvGeMatrix3d worldToUcs(const Ucs& ucs) { return ucsToWorld(ucs).inverse(); }

}  // namespace qvsim
