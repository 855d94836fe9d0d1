// Ids and entity names of database objects, and the id members of the host interface.
#include "hostsim/db/object_ids.h"

#include "hostsim/db/database.h"
#include "hostsim/faults/faults.h"

// ---- the host interface ---------------------------------------------------------

const QvDbObjectId QvDbObjectId::kNull;

bool QvDbObjectId::isValid() const
{
    const QvDbImpObject* r = qvsim::resolveObjectId(*this);
    return r && !r->erased;
}

bool QvDbObjectId::isErased() const
{
    const QvDbImpObject* r = qvsim::resolveObjectId(*this);
    return r && r->erased;
}

Qvhx::ErrorStatus qvdbGetObjectId(QvDbObjectId& id, const EntityName name)
{
    if (qvsim::faultHit(qvsim::Fault::GetObjectId))
        return Qvhx::eUnknownHandle;
    if (!name)
        return Qvhx::eNullObjectPointer;
    const QvDbObjectId found = qvsim::objectIdOfName(name);
    if (found.isNull())
        return (name[0] == 0 && name[1] == 0) ? Qvhx::eNullObjectId : Qvhx::eInvalidInput;
    if (!qvsim::resolveObjectId(found))
        return Qvhx::eUnknownHandle;
    id = found;
    return Qvhx::eOk;
}

Qvhx::ErrorStatus qvdbGetXelName(EntityName name, QvDbObjectId id)
{
    if (qvsim::faultHit(qvsim::Fault::GetXelName))
        return Qvhx::eUnknownHandle;
    if (!name)
        return Qvhx::eNullObjectPointer;
    if (id.isNull())
        return Qvhx::eNullObjectId;
    if (!qvsim::resolveObjectId(id))
        return Qvhx::eUnknownHandle;
    qvsim::entityNameOf(id, name);
    return Qvhx::eOk;
}
