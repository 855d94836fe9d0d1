// Justification points: the world point a justification pins on any text object.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: false when the object is no text or cannot be opened (silent), the frame has
// fewer than 4 points ("Call to getBoundingPoints failed"), the existing justification
// cannot be read ("qvtkGetJustPoint: Could not get existing justification."), the pair
// is refused (the conversion's message), or switching a TEXT to the requested pair,
// reading its point or switching it back fails. On false `point` is left as it was.

// The point of the justification (horzMode, vertMode) on the object, in world
// coordinates; either member negative means the object's own justification. For a TEXT
// asked for another pair, the text is switched to it (box centre held in place), its
// point is read, and it is switched back. useTextExtents: for an MTEXT with a defined
// width, false measures the frame of that width instead of the text itself.
bool qvtkGetJustPoint(QvDbObjectId id, int horzMode, int vertMode, QvGePoint3d& point,
                      bool useTextExtents);
