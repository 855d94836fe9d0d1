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

// A matrix held with no constructor run, so that what holds it needs no guard: it is
// written whole before it is first read.
union HeldMatrix {
    constexpr HeldMatrix() : unset() {}
    char unset;
    QvGeMatrix3d m;
};

// Both matrices of the normal met last: entity lists, text settling and coordinate
// translation ask for the same normal (most often the world's z axis) again and again.
// The normal is compared bit for bit, so what is answered is what would be made anew.
// The host runs on one thread.
struct OwnSystem {
    std::uint64_t normal[3] = {};
    bool made = false;
    HeldMatrix toWorld, fromWorld;
};
constinit OwnSystem g_ownSystem{};

[[gnu::noinline]] const OwnSystem& makeOwnSystem(const QvGeVector3d& normal)
{
    OwnSystem& last = g_ownSystem;
    std::memcpy(last.normal, &normal, sizeof last.normal);
    last.toWorld.m = makeEntityToWorld(normal);
    last.fromWorld.m = last.toWorld.m.inverse();
    last.made = true;
    return last;
}

[[gnu::always_inline]] inline const OwnSystem& ownSystem(const QvGeVector3d& normal)
{
    static_assert(sizeof normal == sizeof g_ownSystem.normal, "a normal is three words");
    const OwnSystem& last = g_ownSystem;
    std::uint64_t x, y, z;
    std::memcpy(&x, &normal.x, sizeof x);
    std::memcpy(&y, &normal.y, sizeof y);
    std::memcpy(&z, &normal.z, sizeof z);
    if (last.made && ((x ^ last.normal[0]) | (y ^ last.normal[1]) | (z ^ last.normal[2])) == 0) [[likely]]
        return last;
    return makeOwnSystem(normal);
}

}  // namespace

QvGeMatrix3d entityToWorld(const QvGeVector3d& normal) { return ownSystem(normal).toWorld.m; }

QvGeMatrix3d worldToEntity(const QvGeVector3d& normal) { return ownSystem(normal).fromWorld.m; }

const QvGeMatrix3d& heldEntityToWorld(const QvGeVector3d& normal) { return ownSystem(normal).toWorld.m; }

const QvGeMatrix3d& heldWorldToEntity(const QvGeVector3d& normal) { return ownSystem(normal).fromWorld.m; }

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
