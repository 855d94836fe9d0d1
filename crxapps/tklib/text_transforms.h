// Scaling an entity about a point and moving an open entity by a vector.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: false when the entity cannot be opened for write (silent) or the host refuses the transform (reported).

// Scales the entity by `factor` about `basePoint` (world); opens and closes it itself.
bool scaleObject(QvDbObjectId id, const QvGePoint3d& basePoint, double factor);
// Translates an entity that the caller holds open for write by `vector` (world); it
// stays open.
bool moveObject(QvDbEntity* entity, const QvGeVector3d& vector);
