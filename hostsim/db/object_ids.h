// Object ids and entity names: how they encode a record, and how they resolve in O(1).
//
// An id is the database's serial (upper 24 bits) and the record's index in it (lower
// 40 bits), so an id of a closed drawing, or of an object undone away, resolves to
// nothing. An entity name is the id and a check word.
#pragma once

#include <cstdint>

#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "hostsim/db/database.h"

namespace qvsim {

// Every host call that takes an id or a name resolves it: these are answered inline.
namespace idbits {
constexpr int kIndexBits = 40;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
// The second word of an entity name: the first one folded with this tag.
constexpr std::uint64_t kNameTag = 0x5156454E54495459ull;
}  // namespace idbits

// The id of the record at `index` of `db`: what objectIdOf answers for it, without
// reading the record.
inline QvDbObjectId objectIdAt(const Database& db, std::uint32_t index)
{
    return QvDbObjectId((std::uint64_t{db.serial()} << idbits::kIndexBits) | index);
}

// Null for an object in no database. (QvDbObjectId() rather than kNull, whose value is
// known only where it is defined, so that the null answered costs no load.)
inline QvDbObjectId objectIdOf(const QvDbImpObject& record)
{
    if (!record.id.db)
        return QvDbObjectId();
    return objectIdAt(*record.id.db, record.id.index);
}

// The record an id names (erased ones included); null when it names nothing. The null id
// needs no test of its own: serial 0 is never a database's. Records are numbered in 32
// bits, so an id with any of the index's upper bits set names none.
// The upper word holds the serial above the index's upper bits, so one shift gives both.
inline QvDbImpObject* resolveObjectId(QvDbObjectId id)
{
    static_assert(idbits::kIndexBits - 32 == 8, "the index's upper bits are the low byte of the upper word");
    const std::uint64_t v = id.asUInt64();
    const auto upper = static_cast<std::uint32_t>(v >> 32);
    if (upper & 0xFFu)
        return nullptr;
    Database* db = databaseBySerial(upper >> 8);
    if (!db)
        return nullptr;
    return db->object(static_cast<std::uint32_t>(v));
}

inline void entityNameOf(QvDbObjectId id, EntityName name)
{
    name[0] = static_cast<std::int64_t>(id.asUInt64());
    name[1] = static_cast<std::int64_t>(id.asUInt64() ^ idbits::kNameTag);
}

// The id an entity name carries; null for words that are no entity name of this host.
inline QvDbObjectId objectIdOfName(const EntityName name)
{
    if (!name)
        return QvDbObjectId();
    const auto v = static_cast<std::uint64_t>(name[0]);
    if (v == 0 || static_cast<std::uint64_t>(name[1]) != (v ^ idbits::kNameTag))
        return QvDbObjectId();
    return QvDbObjectId(v);
}

// The record an entity name names, erased ones included; null when none. The words of
// the null id with its tag name none, as resolveObjectId finds.
inline QvDbImpObject* resolveEntityName(const EntityName name)
{
    if (!name)
        return nullptr;
    const auto v = static_cast<std::uint64_t>(name[0]);
    if (static_cast<std::uint64_t>(name[1]) != (v ^ idbits::kNameTag))
        return nullptr;
    return resolveObjectId(QvDbObjectId(v));
}

}  // namespace qvsim
