// Changing a text object's justification without moving it on the page.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: false on any failure, the move back included; messages as stated per function.

// Gives a TEXT, attribute, attribute definition or MTEXT the justification (horzMode,
// vertMode) and moves it back so that the centre of its box stays where it was. The
// pair it already has answers true at once, with nothing opened for write. Reports
// "get justification failed" and "Unable to generate align/fit point."; an MTEXT's
// refused pair is reported by the conversion, a failed move back by moveObject; the
// other failures (no box, no write open, a refused change) are silent.
bool setTextJustification(QvDbObjectId id, int horzMode, int vertMode);
// The far end of a TEXT's baseline in its current layout, in world coordinates: the
// second point aligned and fit text need. On a failed translation the point is written
// untranslated and the answer is false. Silent.
bool getAlignFitPoint(QvDbObjectId id, QvGePoint3d& point);
