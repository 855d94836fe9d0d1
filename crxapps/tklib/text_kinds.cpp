// Text kinds and heights: class tests for TEXT and MTEXT, the entity list for RTEXT.
#include "crxapps/tklib/text_kinds.h"

#include <cmath>
#include <cwchar>

#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/resbuf_list.h"

namespace {

constexpr short kGroupTypeName = 0;
constexpr short kGroupHeight = 40;
constexpr short kGroupRotation = 50;

// The entity list of `id`, for the caller to release; null when the id has no name or
// the host gives no list.
resbuf* fetchEntityList(QvDbObjectId id)
{
    EntityName name = {0, 0};
    if (qvdbGetXelName(name, id) != Qvhx::eOk)
        return nullptr;
    return qvdbEntGet(name);
}

bool realOfGroup(const resbuf* list, short group, double& value)
{
    const resbuf* node = findGroup(list, group);
    if (!node)
        return false;
    value = node->resval.rreal;
    return true;
}

// Height (group 40) and, when asked, rotation (group 50) of an RTEXT's entity list.
bool rtextHeightAndRotation(QvDbObjectId id, double& height, double* rotation)
{
    ResbufList list(fetchEntityList(id));
    if (!list)
        return false;
    double h = 0.0;
    if (!realOfGroup(list.get(), kGroupHeight, h))
        return false;
    double angle = 0.0;
    if (rotation && !realOfGroup(list.get(), kGroupRotation, angle))
        return false;
    height = h;
    if (rotation)
        *rotation = angle;
    return true;
}

}  // namespace

bool isOfClass(const QvDbObject* object, const QvRxClass* cls)
{
    if (!object)
        return false;
    const QvRxClass* own = object->isA();
    return own && own->isDerivedFrom(cls);
}

bool isRText(QvDbObjectId id)
{
    ResbufList list(fetchEntityList(id));
    if (!list)
        return false;
    const resbuf* typeName = findGroup(list.get(), kGroupTypeName);
    // Exact and case-sensitive: "rtext" or "RTEXTX" are other types.
    return typeName && typeName->resval.rstring &&
           std::wcscmp(typeName->resval.rstring, L"RTEXT") == 0;
}

bool isTextObject(QvDbObjectId id)
{
    OpenObject<> object;
    if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    if (isOfClass(object.get(), QvDbText::desc()))
        return true;
    if (isOfClass(object.get(), QvDbMText::desc()))
        return true;
    return isRText(id);  // asked while the object is still open for read
}

QvDbText* asText(QvDbObject* object)
{
    return isOfClass(object, QvDbText::desc()) ? static_cast<QvDbText*>(object) : nullptr;
}

QvDbMText* asMText(QvDbObject* object)
{
    return isOfClass(object, QvDbMText::desc()) ? static_cast<QvDbMText*>(object) : nullptr;
}

bool getTextHeight(QvDbObjectId id, double& height)
{
    OpenObject<> object;
    if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
        return false;
    if (QvDbText* text = asText(object.get())) {
        height = text->height();
        return true;
    }
    if (QvDbMText* mtext = asMText(object.get())) {
        height = mtext->textHeight();
        return true;
    }
    if (isRText(id)) {
        object.close();  // the rest reads the entity list only
        return rtextHeightAndRotation(id, height, nullptr);
    }
    return false;
}

bool getNestedTextHeight(QvDbObjectId id, const QvGeMatrix3d& xform, double& height)
{
    // A quarter turn takes TEXT and MTEXT from the baseline to the letters' up direction.
    const double quarterTurn = std::asin(1.0);

    double h = 0.0;
    double angle = 0.0;
    {
        OpenObject<> object;
        if (object.open(id, QvDb::kForRead) != Qvhx::eOk)
            return false;
        if (QvDbText* text = asText(object.get())) {
            h = text->height();
            angle = text->rotation() + quarterTurn;
        } else if (QvDbMText* mtext = asMText(object.get())) {
            h = mtext->textHeight();
            angle = mtext->rotation() + quarterTurn;
        } else if (isRText(id)) {
            object.close();
            // The RTEXT's vector lies along its rotation direction itself.
            if (!rtextHeightAndRotation(id, h, &angle))
                return false;
        } else {
            return false;
        }
    }

    const double vx = h * std::cos(angle);
    const double vy = h * std::sin(angle);
    // A direction: only the upper-left 3x3 part of the matrix acts, never its translation.
    QvGeVector3d w;
    w.x = xform.entry[0][0] * vx + xform.entry[0][1] * vy + xform.entry[0][2] * 0.0;
    w.y = xform.entry[1][0] * vx + xform.entry[1][1] * vy + xform.entry[1][2] * 0.0;
    w.z = xform.entry[2][0] * vx + xform.entry[2][1] * vy + xform.entry[2][2] * 0.0;
    height = w.length();
    return true;
}
