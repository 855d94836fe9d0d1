// Text corner boxes: TEXT through the host's text box, MTEXT from its layout, RTEXT exploded.
#include "crxapps/tklib/text_corners.h"

#include "crxapps/tklib/coord_trans.h"
#include "crxapps/tklib/exploded_entities.h"
#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/report_error.h"
#include "crxapps/tklib/resbuf_list.h"
#include "crxapps/tklib/text_kinds.h"
#include "host/qved.h"

namespace {
constexpr short kGroupInsertion = 10;
constexpr short kGroupRotation = 50;
}  // namespace

QvGePoint3d midpoint(const QvGePoint3d& a, const QvGePoint3d& b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}

bool getTextCorners(QvDbObjectId id, TextCorners& corners)
{
    // Held open for read while the kind's path runs; the MTEXT and RTEXT paths open the
    // object a second time for read, which the host allows.
    OpenObject<> object;
    if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    if (isOfClass(object.get(), QvDbText::desc())) {
        EntityName name = {0, 0};
        if (qvdbGetXelName(name, id) != Qvhx::eOk)
            return false;
        resbuf* list = qvdbEntGet(name);
        if (!list)
            return false;
        return getTextBoxCorners(name, corners, list);
    }
    if (isOfClass(object.get(), QvDbMText::desc()))
        return getMTextCorners(id, corners);
    if (isRText(id))
        return getRTextCorners(id, corners);
    return false;
}

bool getTextBoxCorners(const EntityName entity, TextCorners& corners, resbuf* entityList)
{
    const ResbufList list(entityList);
    if (!list)
        return false;

    // Two opposite corners of the box around the characters, in the text's unrotated
    // frame, relative to its group 10 point; the host gives the lower-left first.
    QvGePoint3d p1, p2;
    if (qvedTextBox(list.get(), p1, p2) != ResultNormal)
        return false;

    const resbuf* rotation = findGroup(list.get(), kGroupRotation);
    if (!rotation)
        return false;

    corners[0] = QvGePoint3d(p1.x, p1.y, p1.z);
    corners[1] = QvGePoint3d(p2.x, p1.y, p1.z);
    corners[2] = QvGePoint3d(p2.x, p2.y, p1.z);
    corners[3] = QvGePoint3d(p1.x, p2.y, p1.z);
    for (QvGePoint3d& c : corners.corner)
        c.rotateBy(rotation->resval.rreal, QvGeVector3d::kZAxis);

    const resbuf* insertion = findGroup(list.get(), kGroupInsertion);
    if (!insertion)
        return false;
    const QvGeVector3d offset(insertion->resval.rpoint[0], insertion->resval.rpoint[1],
                              insertion->resval.rpoint[2]);
    for (QvGePoint3d& c : corners.corner) {
        c += offset;
        transEntityPoint(c, entity, kCoordUcs);  // a failure keeps the untranslated value
    }
    return true;
}

bool getMTextCorners(QvDbObjectId id, TextCorners& corners)
{
    OpenObject<QvDbMText> mtext;
    if (mtext.open(id, QvDb::kForRead) != Qvhx::eOk) {
        reportError(L"Could not open mtext object for read");
        return false;
    }
    return getMTextObjectCorners(mtext.get(), corners);
}

bool getMTextObjectCorners(const QvDbMText* mtext, TextCorners& corners)
{
    const QvGePoint3d location = mtext->location();
    const QvGeVector3d normal = mtext->normal();
    QvGeVector3d along = mtext->direction();
    QvGeVector3d up = normal.crossProduct(along);
    along.normalize(QvGeContext::gTol);
    up.normalize(QvGeContext::gTol);

    const double width = mtext->actualWidth();
    const double height = mtext->actualHeight(nullptr);

    // Laid out as if the location were the top-left corner...
    corners[0] = location - up * height;
    corners[1] = corners[0] + along * width;
    corners[2] = corners[1] + up * height;
    corners[3] = corners[0] + up * height;

    // ...then shifted so that the location lands on the point its attachment names.
    int attachment = mtext->attachment();
    if (attachment < 1 || attachment > 9) {
        reportError(L"Invalid mtext attachment point");
        attachment = 1;
    }
    const int column = (attachment - 1) % 3;
    const int row = (attachment - 1) / 3;
    const QvGeVector3d shift = up * (row * 0.5 * height) - along * (column * 0.5 * width);
    for (QvGePoint3d& c : corners.corner) {
        c += shift;
        transPoint(c, kCoordWorld, kCoordUcs);  // a failure keeps the untranslated value
    }
    return true;
}

bool getRTextCorners(QvDbObjectId id, TextCorners& corners)
{
    OpenObject<QvDbEntity> rtext;
    if (rtext.open(id, QvDb::kForRead) != Qvhx::eOk) {
        reportError(L"Could not open RText object for read");
        return false;
    }
    ExplodedEntities pieces;
    if (rtext->explode(pieces.array()) != Qvhx::eOk)
        return false;
    // The host's explode of an RTEXT yields one MTEXT; anything else is not measured.
    const QvDbMText* first = pieces.length() > 0 ? asMText(pieces[0]) : nullptr;
    const bool measured = first && getMTextObjectCorners(first, corners);
    pieces.release();  // the yielded objects go before the RTEXT is closed
    rtext.close();
    return measured;
}
