// Object ids and entity names: how they encode a record, and how they resolve in O(1).
//
// An id is the database's serial (upper 24 bits) and the record's index in it (lower
// 40 bits), so an id of a closed drawing, or of an object undone away, resolves to
// nothing. An entity name is the id and a check word.
#pragma once

#include "host/qvdb.h"
#include "host/qvresbuf.h"

namespace qvsim {

class Database;

QvDbObjectId objectIdOf(const QvDbImpObject& record);  // null for an object in no database
// The record an id names (erased ones included); null when it names nothing.
QvDbImpObject* resolveObjectId(QvDbObjectId id);

void entityNameOf(QvDbObjectId id, EntityName name);
// The id an entity name carries; null for words that are no entity name of this host.
QvDbObjectId objectIdOfName(const EntityName name);
// The record an entity name names, erased ones included; null when none.
QvDbImpObject* resolveEntityName(const EntityName name);

}  // namespace qvsim
