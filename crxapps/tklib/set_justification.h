// Changing a text object's justification without moving it on the page.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: false when the justification cannot be read ("get justification failed"),
// the box cannot be measured, the object cannot be opened for write, the aligned/fit
// point cannot be made ("Unable to generate align/fit point."), the host refuses the
// change (an MTEXT's refused pair is reported by the conversion), or the move back
// fails (the text has then moved on the page). Messages go through reportError.

// Gives a TEXT, attribute, attribute definition or MTEXT the justification (horzMode,
// vertMode) and moves it back so that the centre of its box stays where it was. The
// pair it already has answers true at once, with nothing opened for write.
bool setTextJustification(QvDbObjectId id, int horzMode, int vertMode);
// The far end of a TEXT's baseline in its current layout, in world coordinates: the
// second point aligned and fit text need. On a failed translation the point is written
// untranslated and the answer is false.
bool getAlignFitPoint(QvDbObjectId id, QvGePoint3d& point);
