// Scaling and moving entities through the host's transformBy.
#include "crxapps/tklib/text_transforms.h"

#include "crxapps/tklib/open_object.h"
#include "crxapps/tklib/report_error.h"

bool scaleObject(QvDbObjectId id, const QvGePoint3d& basePoint, double factor)
{
    OpenObject<QvDbEntity> entity;
    if (entity.open(id, QvDb::kForWrite) != Qvhx::eOk)
        return false;
    const QvGeMatrix3d scaling = QvGeMatrix3d::scaling(factor, basePoint);
    if (entity->transformBy(scaling) != Qvhx::eOk) {
        reportError(L"scaleObject: Could not apply transform");
        return false;
    }
    return true;
}

bool moveObject(QvDbEntity* entity, const QvGeVector3d& vector)
{
    // A coordinate system with the world's axes at the vector's tip: a pure translation.
    QvGeMatrix3d translation;
    translation.setCoordSystem(QvGePoint3d(vector.x, vector.y, vector.z), QvGeVector3d::kXAxis,
                               QvGeVector3d::kYAxis, QvGeVector3d::kZAxis);
    if (!entity || entity->transformBy(translation) != Qvhx::eOk) {
        reportError(L"moveObject: Could not apply transform");
        return false;
    }
    return true;
}
