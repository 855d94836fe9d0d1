// Coordinate systems: the user coordinate system and an entity's own system by its normal.
//
// Error contract: never fails; degenerate axes fall back to the world's (see below).
//
// An entity's own system follows the arbitrary-axis rule: its z axis is the normal,
// its x axis is Wy x N when the normal is close to the world z axis (|Nx|, |Ny| both
// below 1/64), Wz x N otherwise, and its y axis completes the right-handed set.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/qvge.h"

namespace qvsim {

struct Ucs {
    QvGePoint3d origin{0.0, 0.0, 0.0};
    QvGeVector3d xAxis{1.0, 0.0, 0.0};
    QvGeVector3d yAxis{0.0, 1.0, 0.0};

    QvGeVector3d zAxis() const { return xAxis.crossProduct(yAxis).normal(); }
    bool operator==(const Ucs& o) const
    {
        return origin == o.origin && xAxis == o.xAxis && yAxis == o.yAxis;
    }
};

// The x axis of an entity's own system for a normal (of any length).
QvGeVector3d arbitraryXAxis(const QvGeVector3d& normal);
// Entity's own system -> world, and back. The normal need not be of unit length; a
// normal of no length counts as the world's z axis.
QvGeMatrix3d entityToWorld(const QvGeVector3d& normal);
QvGeMatrix3d worldToEntity(const QvGeVector3d& normal);
// The same two matrices with no copy made, valid only until the next ask for another
// normal: for a caller that uses the matrix at once, as text settling does on every
// close. Inline, so that the normal met last is answered with no call.
const QvGeMatrix3d& heldEntityToWorld(const QvGeVector3d& normal);
const QvGeMatrix3d& heldWorldToEntity(const QvGeVector3d& normal);
// UCS -> world, and back. The axes are made orthonormal first (y is re-derived); axes
// that span no plane count as the world's, at the UCS's origin.
QvGeMatrix3d ucsToWorld(const Ucs& ucs);
QvGeMatrix3d worldToUcs(const Ucs& ucs);

namespace detail {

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
extern constinit OwnSystem g_ownSystem;

[[gnu::noinline]] const OwnSystem& makeOwnSystem(const QvGeVector3d& normal);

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

}  // namespace detail

inline const QvGeMatrix3d& heldEntityToWorld(const QvGeVector3d& normal)
{
    return detail::ownSystem(normal).toWorld.m;
}

inline const QvGeMatrix3d& heldWorldToEntity(const QvGeVector3d& normal)
{
    return detail::ownSystem(normal).fromWorld.m;
}

}  // namespace qvsim
