// Point translation between world (0), the current UCS (1) and an entity's own coordinate system.
#pragma once

#include "host/qvge.h"
#include "host/qvresbuf.h"

// Errors: false when the host does not answer ResultNormal; the point is then unchanged.

constexpr short kCoordWorld = 0;
constexpr short kCoordUcs = 1;

// Translates a position from coordinate system `from` to `to` (codes above).
bool transPoint(QvGePoint3d& point, short from, short to);
// Translates a position from the own coordinate system of `entity` to system `to`.
bool transEntityPoint(QvGePoint3d& point, const EntityName entity, short to);
