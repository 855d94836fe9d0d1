// The four corners of a text object's box, in the current UCS, for TEXT, MTEXT and RTEXT.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"
#include "host/qvresbuf.h"

// Errors: false when the object cannot be read or measured (corners then unreliable); messages as stated per function.

// Corners of a text's box: left/right follow the reading direction, bottom/top the
// letters' up direction, counterclockwise seen from the side the text faces.
struct TextCorners {
    static constexpr int kBottomLeft = 0;
    static constexpr int kBottomRight = 1;
    static constexpr int kTopRight = 2;
    static constexpr int kTopLeft = 3;

    QvGePoint3d corner[4];

    QvGePoint3d& operator[](int i) { return corner[i]; }
    const QvGePoint3d& operator[](int i) const { return corner[i]; }
};

// The midpoint of two points, coordinate by coordinate.
QvGePoint3d midpoint(const QvGePoint3d& a, const QvGePoint3d& b);

// Any text object the toolkit handles, by its kind; silent itself, the kind's function
// may report.
bool getTextCorners(QvDbObjectId id, TextCorners& corners);
// TEXT, attribute, attribute definition: through the host's text box of its entity list,
// which this function releases on every path.
bool getTextBoxCorners(const EntityName entity, TextCorners& corners, resbuf* entityList);
// MTEXT by id: opens it as MTEXT and measures it; reports "Could not open mtext object
// for read" when it cannot.
bool getMTextCorners(QvDbObjectId id, TextCorners& corners);
// An MTEXT open for read or in no database; always true (an attachment out of range is
// reported and laid out as top left).
bool getMTextObjectCorners(const QvDbMText* mtext, TextCorners& corners);
// RTEXT: measures the MTEXT that its explode yields; reports "Could not open RText
// object for read" when it cannot be opened, and is silent when the explode yields no
// MTEXT first.
bool getRTextCorners(QvDbObjectId id, TextCorners& corners);
