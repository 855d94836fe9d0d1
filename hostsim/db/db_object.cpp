// QvDbObject and QvDbEntity: identity, close, layer, transform and explode; the class
// descriptors of every database class; the wrappers modules hold.
#include <algorithm>
#include <atomic>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/explode.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/open_counts.h"
#include "hostsim/db/open_state.h"
#include "hostsim/db/transforms.h"
#include "hostsim/faults/fault_answers.h"
#include "hostsim/base/rx_class.h"

namespace qvsim {

namespace {

// The concrete class of a wrapper: the interface class with its protected constructor
// opened, and its class kept with it (a module asks for it in every class test; a
// descriptor never changes once made, and the word fits in the wrapper's allocation).
template <class Api>
class HostWrapper final : public Api {
public:
    explicit HostWrapper(QvDbImpObject* imp) : Api(imp), m_class(Api::desc()) {}
    QvRxClass* isA() const override { return m_class; }

private:
    QvRxClass* const m_class;
};

// A kind the host does not model: a plain entity whose class is its type's name.
class OpaqueEntity final : public QvDbEntity {
public:
    explicit OpaqueEntity(QvDbImpObject* imp) : QvDbEntity(imp) {}
    QvRxClass* isA() const override { return opaqueClass(asOpaqueRecord(*m_imp).typeName); }
};

// RTEXT has no class in the interface: a plain entity whose class is named "RTEXT".
class RTextEntity final : public QvDbEntity {
public:
    explicit RTextEntity(QvDbImpObject* imp) : QvDbEntity(imp) {}
    QvRxClass* isA() const override { return rtextClass(); }
};

QvDbObject* makeWrapper(QvDbImpObject* rec)
{
    switch (rec->kind) {
    case EntityKind::Text: return new HostWrapper<QvDbText>(rec);
    case EntityKind::AttributeDefinition: return new HostWrapper<QvDbAttributeDefinition>(rec);
    case EntityKind::Attribute: return new HostWrapper<QvDbAttribute>(rec);
    case EntityKind::MText: return new HostWrapper<QvDbMText>(rec);
    case EntityKind::RText: return new RTextEntity(rec);
    case EntityKind::BlockReference: return new HostWrapper<QvDbBlockReference>(rec);
    case EntityKind::Line: return new HostWrapper<QvDbLine>(rec);
    case EntityKind::Opaque: return new OpaqueEntity(rec);
    }
    return nullptr;
}

}  // namespace

QvRxClass* rtextClass()
{
    static constinit std::atomic<QvRxClass*> kept{nullptr};
    return detail::keptRxClass(kept, [] {
        static QvRxClass* const cls = new QvRxClass(L"RTEXT", QvDbEntity::desc());
        return cls;
    });
}

QvRxClass* classForKind(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Text: return QvDbText::desc();
    case EntityKind::AttributeDefinition: return QvDbAttributeDefinition::desc();
    case EntityKind::Attribute: return QvDbAttribute::desc();
    case EntityKind::MText: return QvDbMText::desc();
    case EntityKind::RText: return rtextClass();
    case EntityKind::BlockReference: return QvDbBlockReference::desc();
    case EntityKind::Line: return QvDbLine::desc();
    case EntityKind::Opaque: return QvDbEntity::desc();
    }
    return QvDbEntity::desc();
}

QvDbObject* wrapperFor(QvDbImpObject& rec)
{
    if (!rec.id.wrapper)
        rec.id.wrapper = makeWrapper(&rec);
    return rec.id.wrapper;
}

QvDbEntity* makeFreeObject(std::unique_ptr<QvDbImpObject> record)
{
    if (!record)
        return nullptr;
    record->id.db = nullptr;
    return static_cast<QvDbEntity*>(makeWrapper(record.release()));
}

}  // namespace qvsim

// ---- QvDbObject -----------------------------------------------------------------

QvDbObject::QvDbObject(QvDbImpObject* imp) : m_imp(imp)
{
    if (imp && !imp->id.db) {
        // An object in no database: always open for write, owned by its wrapper.
        imp->id.wrapper = this;
        imp->id.open = qvsim::OpenState{};
        imp->id.open.writer = true;
        ++qvsim::accounting().explodedObjects;
    }
}

QvDbObject::~QvDbObject()
{
    QvDbImpObject* imp = std::exchange(m_imp, nullptr);
    if (!imp || imp->id.wrapper != this)
        return;  // the record is deleting us, or we never were its wrapper
    imp->id.wrapper = nullptr;
    if (!imp->id.db) {
        --qvsim::accounting().explodedObjects;
        delete imp;
        return;
    }
    // A module deleted an object that belongs to the drawing: a real host would be
    // corrupted. Here the open ends and the record stays; the transcript says so.
    qvsim::consoleWrite(L"\nWarning: the object with handle " + qvsim::handleText(imp->handle) +
                        L" belongs to the drawing and was deleted; close it instead.");
    while (imp->id.open.isOpen())
        qvsim::endOpen(*imp);
}

QVSIM_RX_CLASS(QvDbObject, QvRxObject::desc())

QvDbObjectId QvDbObject::objectId() const { return m_imp ? qvsim::objectIdOf(*m_imp) : QvDbObjectId::kNull; }

namespace qvsim {
namespace {

// The close of a database record that is open for write, or not open at all.
[[gnu::noinline]] Qvhx::ErrorStatus closeWriterOrNone(QvDbImpObject& rec)
{
    if (rec.id.open.writer)
        return endWriteOpen(rec);
    return Qvhx::eWasNotOpenForRead;
}

// The close of a database record by the open's rules (what QvDbObject::close checks
// last): a reader's, the most common, in place.
Qvhx::ErrorStatus closeOpen(QvDbImpObject& rec)
{
    if (rec.id.open.writer || rec.id.open.readers == 0) [[unlikely]]
        return closeWriterOrNone(rec);
    endReadOpen(rec);
    return Qvhx::eOk;
}

// Every rule of a close in its order: the armed fault, no record, no database, then the
// open. Apart, so that a close of a drawing's object while no fault is armed or counted
// (nearly every one) saves no registers.
[[gnu::noinline]] Qvhx::ErrorStatus closeByEveryRule(QvDbObject& object)
{
    if (faultHit(Fault::Close))
        return failedClose(object);
    QvDbImpObject* rec = recordOrNull(&object);
    if (!rec)
        return Qvhx::eNullObjectPointer;
    if (!rec->id.db)
        return Qvhx::eNotInDatabase;
    return closeOpen(*rec);
}

}  // namespace
}  // namespace qvsim

Qvhx::ErrorStatus QvDbObject::close()
{
    if (qvsim::detail::g_faultsActive || !m_imp || !m_imp->id.db) [[unlikely]]
        return qvsim::closeByEveryRule(*this);
    return qvsim::closeOpen(*m_imp);
}

bool QvDbObject::isReadEnabled() const
{
    return m_imp && m_imp->id.open.isOpen();
}

bool QvDbObject::isWriteEnabled() const
{
    return m_imp && m_imp->id.open.writer;
}

bool QvDbObject::isErased() const { return m_imp && m_imp->erased; }

bool QvDbObject::isNewObject() const { return m_imp && !m_imp->id.db; }

const wchar_t* QvDbObject::handle() const
{
    if (!m_imp || !m_imp->id.db)
        return L"";
    // Valid as long as the object: kept with its record once asked for.
    if (!m_imp->id.handleText)
        m_imp->id.handleText = std::make_unique<wchar_t[]>(17);
    wchar_t* out = m_imp->id.handleText.get();
    const std::wstring text = qvsim::handleText(m_imp->handle);
    text.copy(out, 16);
    out[std::min<std::size_t>(text.size(), 16)] = L'\0';
    return out;
}

// ---- QvDbEntity -----------------------------------------------------------------

QvDbEntity::QvDbEntity(QvDbImpObject* imp) : QvDbObject(imp) {}

QvRxClass* QvDbEntity::desc()
{
    static constinit std::atomic<QvRxClass*> kept{nullptr};
    return qvsim::detail::keptRxClass(kept, [] {
        static QvRxClass* const cls = [] {
            auto* c = new QvRxClass(L"QvDbEntity", QvDbObject::desc());
            // Every entity answers the annotative protocol; registered once, with the class.
            c->addX(QvDbAnnotativeObjectPE::desc(), new QvDbAnnotativeObjectPE);
            return c;
        }();
        return cls;
    });
}

QvRxClass* QvDbEntity::isA() const { return QvDbEntity::desc(); }

const wchar_t* QvDbEntity::layer() const { return m_imp ? m_imp->layerName().c_str() : L""; }

Qvhx::ErrorStatus QvDbEntity::setLayer(const wchar_t* name)
{
    if (!name || !*name)
        return Qvhx::eInvalidInput;
    qvsim::NameRef ref = nullptr;
    if (const qvsim::Database* db = m_imp ? m_imp->id.db : nullptr) {
        const int i = db->findLayer(name);
        if (i < 0)
            return Qvhx::eKeyNotFound;
        ref = db->layers()[static_cast<std::size_t>(i)].name;
    } else {
        ref = qvsim::internName(name);
    }
    if (Qvhx::ErrorStatus es = qvsim::beginChange(this, false); es != Qvhx::eOk)
        return es;
    m_imp->layer = ref;
    return Qvhx::eOk;
}

Qvhx::ErrorStatus QvDbEntity::transformBy(const QvGeMatrix3d& xform)
{
    if (qvsim::faultHit(qvsim::Fault::TransformBy))
        return Qvhx::eNotApplicable;
    if (!isWriteEnabled())
        return Qvhx::eNotOpenForWrite;
    return qvsim::transformOpenRecord(*m_imp, xform);
}

Qvhx::ErrorStatus QvDbEntity::explode(QvArray<QvDbEntity*>& entitySet) const
{
    if (qvsim::faultHit(qvsim::Fault::Explode))
        return Qvhx::eNotApplicable;
    if (!isReadEnabled())
        return Qvhx::eWasNotOpenForRead;
    return qvsim::explodeRecord(*m_imp, entitySet);
}
