// The arbitrary-axis rule and the UCS transforms.
#include "hostsim/geometry/coords.h"

#include <cmath>

namespace qvsim {

QvGeVector3d arbitraryXAxis(const QvGeVector3d& normal)
{
    const QvGeVector3d n = normal.normal();
    const double limit = 1.0 / 64.0;
    const QvGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                                ? QvGeVector3d::kYAxis.crossProduct(n)
                                : QvGeVector3d::kZAxis.crossProduct(n);
    return ax.normal();
}

QvGeMatrix3d entityToWorld(const QvGeVector3d& normal)
{
    const QvGeVector3d n = normal.normal();
    const QvGeVector3d x = arbitraryXAxis(n);
    const QvGeVector3d y = n.crossProduct(x).normal();
    QvGeMatrix3d m;
    return m.setCoordSystem(QvGePoint3d::kOrigin, x, y, n);
}

QvGeMatrix3d worldToEntity(const QvGeVector3d& normal) { return entityToWorld(normal).inverse(); }

QvGeMatrix3d ucsToWorld(const Ucs& ucs)
{
    const QvGeVector3d x = ucs.xAxis.normal();
    const QvGeVector3d z = x.crossProduct(ucs.yAxis).normal();
    const QvGeVector3d y = z.crossProduct(x).normal();
    QvGeMatrix3d m;
    return m.setCoordSystem(ucs.origin, x, y, z);
}

QvGeMatrix3d worldToUcs(const Ucs& ucs) { return ucsToWorld(ucs).inverse(); }

}  // namespace qvsim
