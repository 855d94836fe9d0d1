// The annotative property of entities, offered as a protocol extension of QvDbEntity.
#include "host/qvdb.h"
#include "hostsim/db/object_access.h"
#include "hostsim/base/rx_class.h"

// Reads and writes the annotative flag in an object's record; an object without a record reads as
// not annotative and cannot be set.
QVSIM_RX_CLASS(QvDbAnnotativeObjectPE, QvRxObject::desc())

bool QvDbAnnotativeObjectPE::annotative(QvDbObject* obj) const
{
    return obj && qvsim::recordOrNull(obj) && qvsim::recordOrNull(obj)->annotative;
}

Qvhx::ErrorStatus QvDbAnnotativeObjectPE::setAnnotative(QvDbObject* obj, bool annotative)
{
    if (!obj || !qvsim::recordOrNull(obj))
        return Qvhx::eNullObjectPointer;
    // Asked before the write, so a refusal leaves the flag unchanged.
    if (Qvhx::ErrorStatus es = qvsim::beginChange(obj, false); es != Qvhx::eOk)
        return es;
    qvsim::recordOrNull(obj)->annotative = annotative;
    return Qvhx::eOk;
}
