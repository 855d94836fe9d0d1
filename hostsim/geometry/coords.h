// Coordinate systems: the user coordinate system and an entity's own system by its normal.
//
// Error contract: never fails; degenerate axes fall back to the world's (see below).
//
// An entity's own system follows the arbitrary-axis rule: its z axis is the normal,
// its x axis is Wy x N when the normal is close to the world z axis (|Nx|, |Ny| both
// below 1/64), Wz x N otherwise, and its y axis completes the right-handed set.
#pragma once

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
// close.
const QvGeMatrix3d& heldEntityToWorld(const QvGeVector3d& normal);
const QvGeMatrix3d& heldWorldToEntity(const QvGeVector3d& normal);
// UCS -> world, and back. The axes are made orthonormal first (y is re-derived); axes
// that span no plane count as the world's, at the UCS's origin.
QvGeMatrix3d ucsToWorld(const Ucs& ucs);
QvGeMatrix3d worldToUcs(const Ucs& ucs);

}  // namespace qvsim
