// The annotative property of entities, offered as a protocol extension of QvDbEntity.
#include "host/qvdb.h"
#include "hostsim/db/object_access.h"

QvRxClass* QvDbAnnotativeObjectPE::desc()
{
    static QvRxClass* cls = new QvRxClass(L"QvDbAnnotativeObjectPE", QvRxObject::desc());
    return cls;
}

QvRxClass* QvDbAnnotativeObjectPE::isA() const { return QvDbAnnotativeObjectPE::desc(); }

bool QvDbAnnotativeObjectPE::annotative(QvDbObject* obj) const
{
    return obj && obj->impl() && obj->impl()->annotative;
}

Qvhx::ErrorStatus QvDbAnnotativeObjectPE::setAnnotative(QvDbObject* obj, bool annotative)
{
    if (!obj || !obj->impl())
        return Qvhx::eNullObjectPointer;
    if (Qvhx::ErrorStatus es = qvsim::beginChange(obj, false); es != Qvhx::eOk)
        return es;
    obj->impl()->annotative = annotative;
    return Qvhx::eOk;
}
