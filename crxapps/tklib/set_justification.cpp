// Justification change in place: set the new justification, then move the box centre back.
#include "crxapps/tklib/set_justification.h"

#include "crxapps/tklib/coord_trans.h"
#include "crxapps/tklib/justification.h"
#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/report_error.h"
#include "crxapps/tklib/resbuf_list.h"
#include "crxapps/tklib/text_corners.h"
#include "crxapps/tklib/text_kinds.h"
#include "crxapps/tklib/text_transforms.h"
#include "host/qved.h"

namespace {

constexpr short kGroupInsertion = 10;
constexpr short kGroupRotation = 50;

bool boxCentre(QvDbObjectId id, QvGePoint3d& centre)
{
    TextCorners corners;
    if (!getTextCorners(id, corners))
        return false;
    centre = midpoint(corners[0], corners[2]);  // corners 0 and 2 are opposite
    return true;
}

bool isAlignedOrFit(int horzMode, int vertMode)
{
    return (horzMode == QvDb::kTextAlign || horzMode == QvDb::kTextFit) && vertMode == QvDb::kTextBase;
}

// Aligned and fit text span from the position to a second point; the host needs that
// point, and it cannot be read while the text is open for write, so the object is
// closed first and opened again.
bool setAlignedOrFit(QvDbObjectId id, OpenObject<>& object, int horzMode, int vertMode)
{
    object.close();
    QvGePoint3d alignment;
    if (!getAlignFitPoint(id, alignment)) {
        reportError(L"Unable to generate align/fit point.");
        return false;
    }
    if (object.open(id, QvDb::kForWrite) != Qvhx::eOk)
        return false;
    QvDbText* text = asText(object.get());
    if (!text)
        return false;
    // The change counts as made whatever the three setters answer: the host settles
    // the text's points when it is closed.
    text->setHorizontalMode(static_cast<QvDb::TextHorzMode>(horzMode));
    text->setVerticalMode(static_cast<QvDb::TextVertMode>(vertMode));
    text->setAlignmentPoint(alignment);
    return true;
}

// Sets the new justification on the object held open for write; true when it was made.
bool changeJustification(QvDbObjectId id, OpenObject<>& object, int horzMode, int vertMode)
{
    if (QvDbText* text = asText(object.get())) {
        if (isAlignedOrFit(horzMode, vertMode))
            return setAlignedOrFit(id, object, horzMode, vertMode);
        // A refused vertical mode leaves the new horizontal mode in place.
        return text->setHorizontalMode(static_cast<QvDb::TextHorzMode>(horzMode)) == Qvhx::eOk &&
               text->setVerticalMode(static_cast<QvDb::TextVertMode>(vertMode)) == Qvhx::eOk;
    }
    if (QvDbMText* mtext = asMText(object.get())) {
        int attachment = 0;
        if (!qvtkTextJustToMtextJust(horzMode, vertMode, attachment))
            return false;  // the conversion has reported the refused pair
        return mtext->setAttachment(static_cast<QvDbMText::AttachmentPoint>(attachment)) == Qvhx::eOk;
    }
    return false;  // RTEXT and every other object keep what they have
}

}  // namespace

bool setTextJustification(QvDbObjectId id, int horzMode, int vertMode)
{
    int currentHorz = 0;
    int currentVert = 0;
    if (!getTextJustification(id, currentHorz, currentVert)) {
        reportError(L"get justification failed");
        return false;
    }
    if (horzMode == currentHorz && vertMode == currentVert)
        return true;

    QvGePoint3d centreBefore;
    if (!boxCentre(id, centreBefore))
        return false;

    bool changed = false;
    {
        OpenObject<> object;
        if (object.open(id, QvDb::kForWrite) != Qvhx::eOk)
            return false;
        changed = changeJustification(id, object, horzMode, vertMode);
    }  // closing commits the change
    if (!changed)
        return false;

    QvGePoint3d centreAfter;
    if (!boxCentre(id, centreAfter))
        return false;

    // The corners are in the UCS; the move is made in world coordinates.
    transPoint(centreBefore, kCoordUcs, kCoordWorld);
    transPoint(centreAfter, kCoordUcs, kCoordWorld);
    const QvGeVector3d moveBack = centreBefore - centreAfter;

    // The move back is a second, separate change. If it cannot be made the text has
    // moved on the page, which is a failure, not a success.
    OpenObject<QvDbEntity> entity;
    if (entity.open(id, QvDb::kForWrite) != Qvhx::eOk)
        return false;
    return moveObject(entity.get(), moveBack);
}

bool getAlignFitPoint(QvDbObjectId id, QvGePoint3d& point)
{
    EntityName name = {0, 0};
    if (qvdbGetXelName(name, id) != Qvhx::eOk)
        return false;
    ResbufList list(qvdbEntGet(name));
    if (!list)
        return false;

    const resbuf* rotation = findGroup(list.get(), kGroupRotation);
    if (!rotation)
        return false;
    const double angle = rotation->resval.rreal;
    const resbuf* insertion = findGroup(list.get(), kGroupInsertion);
    if (!insertion)
        return false;
    const QvGeVector3d origin(insertion->resval.rpoint[0], insertion->resval.rpoint[1],
                              insertion->resval.rpoint[2]);

    QvGePoint3d lowerLeft, upperRight;
    if (qvedTextBox(list.get(), lowerLeft, upperRight) != ResultNormal)
        return false;
    list.release();

    // The baseline's far end: the box's right edge on the baseline, in the text's frame.
    QvGePoint3d farEnd(upperRight.x, 0.0, upperRight.z);
    farEnd.rotateBy(angle, QvGeVector3d::kZAxis);
    farEnd += origin;

    point = farEnd;
    return transEntityPoint(point, name, kCoordWorld);
}
