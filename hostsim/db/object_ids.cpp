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

namespace {

Qvhx::ErrorStatus getObjectId(QvDbObjectId& id, const EntityName name)
{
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

Qvhx::ErrorStatus getXelName(EntityName name, QvDbObjectId id)
{
    if (!name)
        return Qvhx::eNullObjectPointer;
    if (id.isNull())
        return Qvhx::eNullObjectId;
    if (!qvsim::resolveObjectId(id))
        return Qvhx::eUnknownHandle;
    qvsim::entityNameOf(id, name);
    return Qvhx::eOk;
}

// Out of line, so that the calls made while no fault is armed save nothing on the way in.
[[gnu::noinline, gnu::cold]] Qvhx::ErrorStatus getObjectIdUnderFaults(QvDbObjectId& id, const EntityName name)
{
    if (qvsim::detail::faultHitActive(qvsim::Fault::GetObjectId))
        return Qvhx::eUnknownHandle;
    return getObjectId(id, name);
}

[[gnu::noinline, gnu::cold]] Qvhx::ErrorStatus getXelNameUnderFaults(EntityName name, QvDbObjectId id)
{
    if (qvsim::detail::faultHitActive(qvsim::Fault::GetXelName))
        return Qvhx::eUnknownHandle;
    return getXelName(name, id);
}

}  // namespace

// A module asks for a text's name and id a few times for every text it changes.
Qvhx::ErrorStatus qvdbGetObjectId(QvDbObjectId& id, const EntityName name)
{
    if (qvsim::detail::g_faultsActive) [[unlikely]]
        return getObjectIdUnderFaults(id, name);
    return getObjectId(id, name);
}

Qvhx::ErrorStatus qvdbGetXelName(EntityName name, QvDbObjectId id)
{
    if (qvsim::detail::g_faultsActive) [[unlikely]]
        return getXelNameUnderFaults(name, id);
    return getXelName(name, id);
}
