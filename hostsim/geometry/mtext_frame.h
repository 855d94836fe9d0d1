// The frame of paragraph text in the world: its corners from the location, the
// attachment and the size, and the rotation of its reading direction in its plane.
//
// The text's plane is its normal's; "up" is normal x direction, so the reading
// direction, up and the normal form a right-handed set. The location is the point the
// attachment names (1 top-left .. 9 bottom-right, row by row).
//
// Error contract: never fails; an attachment outside 1..9 counts as top-left (1); a
// direction of no length, or along the normal, counts as the entity system's x axis
// (rotation 0).
#pragma once

#include "host/qvge.h"

namespace qvsim {

struct MTextFrame {
    QvGePoint3d topLeft, topRight, bottomLeft, bottomRight;
};

MTextFrame mtextFrame(const QvGePoint3d& location, const QvGeVector3d& normal,
                      const QvGeVector3d& direction, int attachment, double width, double height);

// The unit reading direction in the text's plane (the direction with any part along the
// normal removed).
QvGeVector3d mtextReadingDirection(const QvGeVector3d& normal, const QvGeVector3d& direction);
// The angle of the reading direction from the entity system's x axis, about the normal,
// in [0, 2 pi); and the world direction of such an angle.
double mtextRotation(const QvGeVector3d& normal, const QvGeVector3d& direction);
QvGeVector3d mtextDirection(const QvGeVector3d& normal, double rotation);

}  // namespace qvsim
