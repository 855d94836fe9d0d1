// The glue between the module-facing classes of host/qvdb.h and the host's records:
// class descriptors by kind, wrappers, the change guard of every setter, and commit.
#pragma once

#include <memory>

#include "host/qvdb.h"
#include "hostsim/db/current_database.h"
#include "hostsim/db/records.h"

namespace qvsim {

class Database;

// The runtime class of each kind; RTEXT's is a class named "RTEXT" under QvDbEntity.
QvRxClass* classForKind(EntityKind kind);
QvRxClass* rtextClass();

// The wrapper modules see for a database record, made at first need.
QvDbObject* wrapperFor(QvDbImpObject& record);
// A new object in no database: the wrapper owns the record; it counts as exploded until deleted.
QvDbEntity* makeFreeObject(std::unique_ptr<QvDbImpObject> record);

// Every setter calls this first: eNotOpenForWrite unless the object is open for write;
// on eOk the change is noted (with `relayout`, the text's points are settled at close).
Qvhx::ErrorStatus beginChange(const QvDbObject* object, bool relayout);
// The database an object's measures are taken in: its own, or the current one for an
// object in no database. Null when there is none. Inline: a paragraph's size asks for it
// each time.
inline const Database* measuringDatabase(const QvDbImpObject& record)
{
    return record.id.db ? record.id.db : currentDatabase();
}

// Ends one open of a database record; the writer's close commits its change.
void endOpen(QvDbImpObject& record);
// The writer's end of endOpen, for a database record open for write: eOk, so that a close
// can end with it.
Qvhx::ErrorStatus endWriteOpen(QvDbImpObject& record);

}  // namespace qvsim

// The record behind an object, for the host's own code (the interface keeps it hidden).
struct QvDbRecordAccess {
    static QvDbImpObject* record(const QvDbObject* o) { return o->m_imp; }
};

namespace qvsim {

inline QvDbImpObject* recordOrNull(const QvDbObject* o) { return o ? QvDbRecordAccess::record(o) : nullptr; }

template <class R>
inline R& recordOf(const QvDbObject* o)
{
    return static_cast<R&>(*QvDbRecordAccess::record(o));
}

}  // namespace qvsim
