// Ids and entity names of database objects, and the id members of the host interface.
#include "hostsim/db/object_ids.h"

#include <cstdint>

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

// Why a name names no object, as the checks in their order find it.
[[gnu::noinline]] Qvhx::ErrorStatus whyNoObjectId(const EntityName name)
{
    const QvDbObjectId found = qvsim::objectIdOfName(name);
    if (found.isNull())
        return (name[0] == 0 && name[1] == 0) ? Qvhx::eNullObjectId : Qvhx::eInvalidInput;
    return Qvhx::eUnknownHandle;
}

// A name that resolves is answered first, with no test of its own for the null id: the
// null id's words resolve to nothing (serial 0 is never a database's), and which error
// a name that does not resolve gets is found after.
Qvhx::ErrorStatus getObjectId(QvDbObjectId& id, const EntityName name)
{
    if (!name)
        return Qvhx::eNullObjectPointer;
    const auto v = static_cast<std::uint64_t>(name[0]);
    if (static_cast<std::uint64_t>(name[1]) == (v ^ qvsim::idbits::kNameTag) && qvsim::resolveObjectId(QvDbObjectId(v))) [[likely]] {
        id = QvDbObjectId(v);
        return Qvhx::eOk;
    }
    return whyNoObjectId(name);
}

// The same: the null id resolves to nothing, and is told from an unknown one after.
Qvhx::ErrorStatus getXelName(EntityName name, QvDbObjectId id)
{
    if (!name)
        return Qvhx::eNullObjectPointer;
    if (!qvsim::resolveObjectId(id)) [[unlikely]]
        return id.isNull() ? Qvhx::eNullObjectId : Qvhx::eUnknownHandle;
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
