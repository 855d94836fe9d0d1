// Justification points: the world point a justification pins on any text object.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: false on any failure, with `point` left as it was; messages as stated per function.

// The point of the justification (horzMode, vertMode) on the object, in world
// coordinates; either member negative means the object's own justification. For a TEXT
// asked for another pair, the text is switched to it (box centre held in place), its
// point is read, and it is switched back. useTextExtents: for an MTEXT with a defined
// width, false measures the frame of that width instead of the text itself.
// Reports "Call to getBoundingPoints failed", "qvtkGetJustPoint: Could not get existing
// justification." and a refused pair (the conversion's message); no text object, a
// failed open and a TEXT that cannot be switched and back are silent.
bool qvtkGetJustPoint(QvDbObjectId id, int horzMode, int vertMode, QvGePoint3d& point,
                      bool useTextExtents);
