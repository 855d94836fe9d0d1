// Opening and closing objects, as a real host enforces it: readers, one writer, erased
// objects, locked layers, class checks; each refusal with its own status.
#include <cstddef>
#include <cstdint>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/change_guard.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/open_counts.h"
#include "hostsim/db/open_state.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/faults/fault_answers.h"

namespace qvsim {

namespace {

// The entity class, once an open has asked for a class (the quick open below compares
// with it; null until then).
const QvRxClass* g_entityClass = nullptr;

// For each kind, the class other than the entity class that an open found its class to
// derive from last (null until then): a module asks for a paragraph as a paragraph as
// often as for an entity. Only the kind's own class or one of its parents is ever kept,
// host classes that live as long as the process, so a kept pointer never comes to name
// another class. Indexed by every value the kind's byte can hold.
const QvRxClass* g_derivedClassOfKind[256] = {};

std::size_t kindIndex(EntityKind kind) { return static_cast<std::uint8_t>(kind); }

bool isOnLockedLayer(const QvDbImpObject& rec)
{
    const Layer* layer = rec.id.db->layerOf(rec.layer);
    return layer && layer->locked;
}

// Whether the record's layer is one of the table's own spellings (as records hold them),
// and not locked. False also for a layer spelled otherwise, which the full open looks up by
// its characters: the quick open then makes no call.
bool isOnUnlockedLayerByItsSpelling(const QvDbImpObject& rec)
{
    if (!rec.layer)
        return false;
    for (const Layer& e : rec.id.db->layers())
        if (e.name == rec.layer)
            return !e.locked;
    return false;
}

// Whether a record's class derives from `cls`. Every record is an entity, and the
// entity class is what a module asks for most (the typed form of an open for
// QvDbEntity): that answer needs no walk up the classes.
bool isOfClass(const QvDbImpObject& rec, const QvRxClass* cls)
{
    if (!g_entityClass)
        g_entityClass = QvDbEntity::desc();
    if (cls == g_entityClass)
        return true;
    if (!classForKind(rec.kind)->isDerivedFrom(cls))
        return false;
    g_derivedClassOfKind[kindIndex(rec.kind)] = cls;
    return true;
}

// The fault of an open in `mode` (openFault), told apart with no call.
Fault openFaultOf(QvDb::OpenMode mode) { return mode == QvDb::kForWrite ? Fault::OpenForWrite : Fault::OpenForRead; }

// An open for write that every rule allowed: undo keeps the state before the first one.
void beginWriteOpen(QvDbImpObject& rec)
{
    rec.id.db->willModify(rec);
    rec.id.open.writer = true;
    rec.id.open.changed = false;
    rec.id.open.relayout = false;
}

Qvhx::ErrorStatus openRecord(QvDbObject*& obj, QvDbObjectId id, const QvRxClass* cls,
                             QvDb::OpenMode mode, bool openErased)
{
    obj = nullptr;
    if (id.isNull())
        return Qvhx::eNullObjectId;
    QvDbImpObject* rec = resolveObjectId(id);
    if (!rec)
        return Qvhx::eUnknownHandle;
    if (rec->erased && !openErased)
        return Qvhx::eWasErased;
    if (mode == QvDb::kForNotify)
        return Qvhx::eNotImplemented;
    if (mode != QvDb::kForRead && mode != QvDb::kForWrite)
        return Qvhx::eInvalidInput;
    if (cls && !isOfClass(*rec, cls))
        return Qvhx::eNotThatKindOfClass;

    QvDbObject* wrapper = wrapperFor(*rec);
    OpenState& st = rec->id.open;
    Database& db = *rec->id.db;
    if (mode == QvDb::kForWrite) {
        if (st.writer)
            return Qvhx::eWasOpenedForWrite;
        if (st.readers > 0)
            return Qvhx::eWasOpenedForRead;
        if (isOnLockedLayer(*rec))
            return Qvhx::eOnLockedLayer;
        beginWriteOpen(*rec);
    } else {
        if (st.writer)
            return Qvhx::eWasOpenedForWrite;
        if (st.readers >= OpenState::kMaxReaders)
            return Qvhx::eAtMaxReaders;
        ++st.readers;
    }
    ++accounting().openObjects;
    ++db.openCount;
    obj = wrapper;
    return Qvhx::eOk;
}

// Either form of qvdbOpenObject, every rule in its order (`classForm`: the form with a
// class, which refuses a null one).
[[gnu::noinline]] Qvhx::ErrorStatus openFully(QvDbObject*& obj, QvDbObjectId id, const QvRxClass* cls,
                                              QvDb::OpenMode mode, bool openErased, bool classForm)
{
    if (faultHit(openFaultOf(mode)))
        return refusedOpen(obj, mode);
    if (classForm && !cls) {
        obj = nullptr;
        return Qvhx::eInvalidInput;
    }
    return openRecord(obj, id, cls, mode, openErased);
}

// The end of the quick open below for write, once every rule has allowed it: apart, with
// only what it needs across the journal's call, so that it saves two registers, not six.
[[gnu::noinline]] Qvhx::ErrorStatus openForWriteNow(QvDbObject*& obj, QvDbImpObject& rec)
{
    beginWriteOpen(rec);
    ++accounting().openObjects;
    ++rec.id.db->openCount;
    obj = rec.id.wrapper;
    return Qvhx::eOk;
}

// The quick open below for write, once nobody has the record open for write: apart, so
// that an open for read saves no registers for the layer's look-up. Either way on is a
// jump.
[[gnu::noinline]] Qvhx::ErrorStatus openForWriteQuickly(QvDbObject*& obj, QvDbImpObject& rec, QvDbObjectId id,
                                                        const QvRxClass* cls, bool openErased, bool classForm)
{
    if (rec.id.open.readers == 0 && isOnUnlockedLayerByItsSpelling(rec))
        return openForWriteNow(obj, rec);
    return openFully(obj, id, cls, QvDb::kForWrite, openErased, classForm);
}

// Whether the class form's class is one the record's class was found to derive from
// before: the entity class, or the one kept for its kind. False for a null class.
bool isKnownClassOf(const QvDbImpObject& rec, const QvRxClass* cls)
{
    return cls && (cls == g_entityClass || cls == g_derivedClassOfKind[kindIndex(rec.kind)]);
}

// The opens most calls make: of a record that has its wrapper, with no class or a class
// it was found to derive from before, while no fault is armed or counted. They answer
// what openFully answers, and every other open goes there; one for read makes no call,
// and so saves no registers.
inline Qvhx::ErrorStatus openQuickly(QvDbObject*& obj, QvDbObjectId id, const QvRxClass* cls,
                                     QvDb::OpenMode mode, bool openErased, bool classForm)
{
    // A mode that is neither read nor write finds a record as any other, and then goes the
    // whole way for its answer.
    QvDbImpObject* rec = detail::g_faultsActive ? nullptr : resolveObjectId(id);
    if (!rec || (rec->erased && !openErased) || !rec->id.wrapper || (classForm && !isKnownClassOf(*rec, cls)) ||
        rec->id.open.writer)
        return openFully(obj, id, cls, mode, openErased, classForm);
    OpenState& st = rec->id.open;
    if (mode != QvDb::kForRead) {
        if (mode == QvDb::kForWrite)
            return openForWriteQuickly(obj, *rec, id, cls, openErased, classForm);
        return openFully(obj, id, cls, mode, openErased, classForm);
    }
    if (st.readers >= OpenState::kMaxReaders)
        return openFully(obj, id, cls, mode, openErased, classForm);
    ++st.readers;
    ++accounting().openObjects;
    ++rec->id.db->openCount;
    obj = rec->id.wrapper;
    return Qvhx::eOk;
}

}  // namespace

// The end of an open for write: apart from a reader's end, which then makes no call.
[[gnu::noinline]] Qvhx::ErrorStatus endWriteOpen(QvDbImpObject& rec)
{
    OpenState& st = rec.id.open;
    if (st.changed && st.relayout && isSingleLineText(rec.kind))
        settleTextLayout(asTextRecord(rec), rec.id.db);
    st.writer = false;
    st.changed = false;
    st.relayout = false;
    // Closed again while its copy waits, as a command's move back closes it: the journal
    // would leave it as it is, so it is not called.
    const UndoJournal* j = rec.id.db->undoState().active.get();
    if (j && j->waiting != rec.id.index)
        journalObjectClosed(*rec.id.db, rec);  // keeps only the fields that changed
    --accounting().openObjects;
    --rec.id.db->openCount;
    return Qvhx::eOk;
}

void endOpen(QvDbImpObject& rec)
{
    OpenState& st = rec.id.open;
    if (!st.isOpen() || !rec.id.db)
        return;
    if (st.writer) {
        endWriteOpen(rec);
        return;
    }
    endReadOpen(rec);
}

Qvhx::ErrorStatus beginChange(const QvDbObject* object, bool relayout)
{
    const Qvhx::ErrorStatus es = noteChange(object, relayout);
    // The setters that come this way write no text's own characters; were one to, the undo
    // journal's copy of them (which waits for such a change, undo.h) is made first.
    if (es == Qvhx::eOk) {
        QvDbImpObject& rec = *recordOrNull(object);
        if (rec.id.db && isSingleLineText(rec.kind))
            journalTextWillChange(*rec.id.db, rec);
    }
    return es;
}

}  // namespace qvsim

Qvhx::ErrorStatus qvdbOpenObject(QvDbObject*& obj, QvDbObjectId id, QvDb::OpenMode mode, bool openErased)
{
    return qvsim::openQuickly(obj, id, nullptr, mode, openErased, false);
}

Qvhx::ErrorStatus qvdbOpenObject(QvDbObject*& obj, QvDbObjectId id, const QvRxClass* cls,
                                 QvDb::OpenMode mode, bool openErased)
{
    return qvsim::openQuickly(obj, id, cls, mode, openErased, true);
}
