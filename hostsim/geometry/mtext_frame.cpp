// Paragraph text frames and reading directions.
#include "hostsim/geometry/mtext_frame.h"

#include <cmath>
#include <numbers>

#include "hostsim/geometry/coords.h"

namespace qvsim {
namespace {

// Derives the axes of a text's plane from its normal and reading direction, and from them the
// frame's corners and the in-plane angle. A normal of no length counts as the z axis here, and the
// direction is projected into the plane before use. Angles are measured in the entity system, so
// vectors pass through its transform on the way in or out.
QvGeVector3d unitNormal(const QvGeVector3d& normal)
{
    return normal.isZeroLength() ? QvGeVector3d::kZAxis : normal.normal();
}

}  // namespace

QvGeVector3d mtextReadingDirection(const QvGeVector3d& normal, const QvGeVector3d& direction)
{
    const QvGeVector3d n = unitNormal(normal);
    const QvGeVector3d inPlane = direction - n * direction.dotProduct(n);
    // Compared with the direction's own length, so that a short direction still counts.
    if (inPlane.length() <= 1e-12 * direction.length() || inPlane.isZeroLength())
        return arbitraryXAxis(n);
    return inPlane.normal();
}

double mtextRotation(const QvGeVector3d& normal, const QvGeVector3d& direction)
{
    QvGeVector3d d = mtextReadingDirection(normal, direction);
    d.transformBy(worldToEntity(normal));
    double a = std::atan2(d.y, d.x);
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which lies outside
    // the range.
    return a >= 2.0 * std::numbers::pi ? 0.0 : a;
}

QvGeVector3d mtextDirection(const QvGeVector3d& normal, double rotation)
{
    QvGeVector3d d(std::cos(rotation), std::sin(rotation), 0.0);
    return d.transformBy(entityToWorld(normal));
}

MTextFrame mtextFrame(const QvGePoint3d& location, const QvGeVector3d& normal,
                      const QvGeVector3d& direction, int attachment, double width, double height)
{
    const QvGeVector3d d = mtextReadingDirection(normal, direction);
    const QvGeVector3d up = unitNormal(normal).crossProduct(d).normal();
    if (attachment < 1 || attachment > 9)
        attachment = 1;
    // Attachment 6 gives column 2 and row 1: right edge, middle height.
    const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
    // From the attachment's point back to the top-left corner.
    const QvGePoint3d topLeft = location - d * (width * column / 2.0) + up * (height * row / 2.0);
    MTextFrame f;
    f.topLeft = topLeft;
    f.topRight = topLeft + d * width;
    f.bottomLeft = topLeft - up * height;
    f.bottomRight = f.bottomLeft + d * width;
    return f;
}

}  // namespace qvsim
