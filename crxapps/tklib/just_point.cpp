// Justification points: asked of the host for single-line text, picked from the box otherwise.
#include "crxapps/tklib/just_point.h"

#include "crxapps/tklib/coord_trans.h"
#include "crxapps/tklib/justification.h"
#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/report_error.h"
#include "crxapps/tklib/set_justification.h"
#include "crxapps/tklib/text_corners.h"
#include "crxapps/tklib/text_kinds.h"
#include "host/qvarray.h"

namespace {

bool isRequested(int horzMode, int vertMode) { return horzMode >= 0 && vertMode >= 0; }

// A text anchored at its position (left, aligned, fit on the baseline) or else at its
// alignment point.
bool anchoredAtPosition(int horzMode, int vertMode)
{
    return vertMode == QvDb::kTextBase &&
           (horzMode == QvDb::kTextLeft || horzMode == QvDb::kTextAlign || horzMode == QvDb::kTextFit);
}

// The point of another justification on a TEXT: switch to it, read the point the host
// keeps for it, switch back. A failure anywhere answers false, after switching back,
// so that the caller never works with a point the text did not have.
bool switchedTextPoint(QvDbObjectId id, Justification requested, Justification own,
                       QvGePoint3d& point, bool useTextExtents)
{
    QvGePoint3d switchedPoint = point;
    const bool switched = setTextJustification(id, requested.horzMode, requested.vertMode);
    const bool read = switched && qvtkGetJustPoint(id, -1, -1, switchedPoint, useTextExtents);
    const bool restored = setTextJustification(id, own.horzMode, own.vertMode);
    if (!switched || !read || !restored)
        return false;
    point = switchedPoint;
    return true;
}

// The corner or edge midpoint that an attachment point names.
bool pointOfAttachment(const TextCorners& c, int attachment, QvGePoint3d& picked)
{
    switch (attachment) {
    case 1: picked = c[3]; return true;
    case 2: picked = midpoint(c[2], c[3]); return true;
    case 3: picked = c[2]; return true;
    case 4: picked = midpoint(c[0], c[3]); return true;
    case 5: picked = midpoint(c[0], c[2]); return true;
    case 6: picked = midpoint(c[1], c[2]); return true;
    case 7: picked = c[0]; return true;
    case 8: picked = midpoint(c[0], c[1]); return true;
    case 9: picked = c[1]; return true;
    default:
        reportError(L"Invalid attachment point");
        return false;
    }
}

// The frame of an MTEXT's defined width: the host answers its top-left, top-right,
// bottom-left and bottom-right points, in world coordinates.
void cornersOfFrame(const QvArray<QvGePoint3d>& points, TextCorners& corners)
{
    corners[0] = points[2];
    corners[1] = points[3];
    corners[2] = points[1];
    corners[3] = points[0];
}

}  // namespace

bool qvtkGetJustPoint(QvDbObjectId id, int horzMode, int vertMode, QvGePoint3d& point,
                      bool useTextExtents)
{
    if (!isTextObject(id))
        return false;
    OpenObject<> object;
    if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
        return false;

    if (QvDbText* text = asText(object.get())) {
        const Justification own{text->horizontalMode(), text->verticalMode()};
        if (isRequested(horzMode, vertMode) &&
            (horzMode != own.horzMode || vertMode != own.vertMode)) {
            object.close();  // the switch opens the text for write
            return switchedTextPoint(id, {horzMode, vertMode}, own, point, useTextExtents);
        }
        point = anchoredAtPosition(own.horzMode, own.vertMode) ? text->position()
                                                               : text->alignmentPoint();
        return true;
    }

    // MTEXT and RTEXT: a corner or an edge midpoint of the box.
    const QvDbMText* mtext = asMText(object.get());
    const bool useFrame = !useTextExtents && mtext && mtext->width() > 0.0;
    TextCorners corners;
    if (useFrame) {
        QvArray<QvGePoint3d> points;
        mtext->getBoundingPoints(points);
        object.close();
        if (points.length() < 4) {
            reportError(L"Call to getBoundingPoints failed");
            points.releaseStorage();
            return false;
        }
        cornersOfFrame(points, corners);  // further points are ignored
        points.releaseStorage();
    } else {
        object.close();
        if (!getTextCorners(id, corners))
            return false;
    }

    Justification wanted{horzMode, vertMode};
    if (!isRequested(horzMode, vertMode) &&
        !getTextJustification(id, wanted.horzMode, wanted.vertMode)) {
        reportError(L"qvtkGetJustPoint: Could not get existing justification.");
        return false;
    }
    int attachment = 0;
    if (!qvtkTextJustToMtextJust(wanted.horzMode, wanted.vertMode, attachment))
        return false;  // the conversion has reported the refused pair

    QvGePoint3d picked;
    if (!pointOfAttachment(corners, attachment, picked))
        return false;
    if (!useFrame)
        transPoint(picked, kCoordUcs, kCoordWorld);  // the box came in UCS; the frame is world
    point = picked;
    return true;
}
