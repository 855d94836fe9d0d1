// Justification codes: the pair of single-line text, MTEXT attachment points, and reading either.
#pragma once

#include "host/qvdb.h"

// Errors: false on failure, outputs then untouched; a refused code is reported through reportError.

// The pair (horzMode, vertMode) of single-line text, numbered as QvDb::TextHorzMode and
// QvDb::TextVertMode; -1 in a member stands for an object's existing justification.
struct Justification {
    int horzMode = -1;
    int vertMode = -1;
};

// A pair to the attachment point 1..9 (rows top, middle, bottom; columns left, center,
// right). Baseline and bottom give the bottom row; aligned and fit give 7; middle gives 5.
bool qvtkTextJustToMtextJust(int horzMode, int vertMode, int& attachment);
// An attachment point to its pair: 5 gives middle (4, 0); the bottom row gives vertical 1.
bool qvtkMtextJustToTextJust(int attachment, int& horzMode, int& vertMode);
// The justification of a TEXT, attribute, attribute definition, MTEXT or RTEXT (always
// top left) as a pair. False, silently, for an object that cannot be opened or is no text.
bool getTextJustification(QvDbObjectId id, int& horzMode, int& vertMode);
