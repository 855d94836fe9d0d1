// Ids and entity names of database objects, and the id members of the host interface.
#include "hostsim/db/object_ids.h"

#include "hostsim/db/database.h"
#include "hostsim/faults/faults.h"

namespace qvsim {

namespace {
constexpr int kIndexBits = 40;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
// The second word of an entity name: the first one folded with this tag.
constexpr std::uint64_t kNameTag = 0x5156454E54495459ull;
}  // namespace

QvDbObjectId objectIdOf(const QvDbImpObject& record)
{
    if (!record.id.db)
        return QvDbObjectId::kNull;
    return QvDbObjectId((std::uint64_t{record.id.db->serial()} << kIndexBits) | record.id.index);
}

QvDbImpObject* resolveObjectId(QvDbObjectId id)
{
    if (id.isNull())
        return nullptr;
    const std::uint64_t v = id.asUInt64();
    Database* db = databaseBySerial(static_cast<std::uint32_t>(v >> kIndexBits));
    if (!db)
        return nullptr;
    const std::uint64_t index = v & kIndexMask;
    return index < db->objectSlots() ? db->object(static_cast<std::uint32_t>(index)) : nullptr;
}

void entityNameOf(QvDbObjectId id, EntityName name)
{
    name[0] = static_cast<std::int64_t>(id.asUInt64());
    name[1] = static_cast<std::int64_t>(id.asUInt64() ^ kNameTag);
}

QvDbObjectId objectIdOfName(const EntityName name)
{
    if (!name)
        return QvDbObjectId::kNull;
    const auto v = static_cast<std::uint64_t>(name[0]);
    if (v == 0 || static_cast<std::uint64_t>(name[1]) != (v ^ kNameTag))
        return QvDbObjectId::kNull;
    return QvDbObjectId(v);
}

QvDbImpObject* resolveEntityName(const EntityName name) { return resolveObjectId(objectIdOfName(name)); }

}  // namespace qvsim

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
