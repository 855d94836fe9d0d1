// QvDbBlockReference and the iterator over its attributes; QvDbLine.
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/transforms.h"
#include "hostsim/db/value_checks.h"
#include "hostsim/faults/faults.h"
#include "hostsim/base/rx_class.h"

using qvsim::InsertRecord;

namespace {
// Serves a block reference's placement and attributes, and a line's end points, from the record
// behind each wrapper. The getters read that record directly, while setPosition checks its point
// before asking beginChange for write access. attributeIterator copies the attribute ids into an
// Impl, and the iterator walks that copy: start picks an end, objectId reads the current id and
// step moves on until done.
InsertRecord& rec(const QvDbBlockReference* b) { return qvsim::recordOf<InsertRecord>(b); }
}  // namespace

// The attributes as they were when the iterator was made; erased ones are passed over.
struct QvDbObjectIterator::Impl {
    std::vector<QvDbObjectId> ids;
    // Signed, so that stepping back past the first id can leave -1, which inRange reads as outside
    // the list.
    std::ptrdiff_t pos = 0;

    bool inRange() const { return pos >= 0 && pos < static_cast<std::ptrdiff_t>(ids.size()); }
    // When nothing unerased is left, pos ends just outside the list. With three ids whose last two
    // are erased, going forward from 1 stops at 3.
    void skipErased(int direction)
    {
        while (inRange() && ids[static_cast<std::size_t>(pos)].isErased())
            pos += direction;
    }
};

// Takes ownership of impl, which the destructor deletes along with taking this iterator off the
// count.
QvDbObjectIterator::QvDbObjectIterator(Impl* impl) : m_impl(impl) { ++qvsim::accounting().iterators; }

QvDbObjectIterator::~QvDbObjectIterator()
{
    delete m_impl;
    --qvsim::accounting().iterators;
}

QVSIM_RX_CLASS(QvDbObjectIterator, QvRxObject::desc())

void QvDbObjectIterator::start(bool atEnd)
{
    // An empty list gives -1 or 0 here, and both are out of range, so done is true at once.
    m_impl->pos = atEnd ? static_cast<std::ptrdiff_t>(m_impl->ids.size()) - 1 : 0;
    m_impl->skipErased(atEnd ? -1 : 1);
}

bool QvDbObjectIterator::done() const { return !m_impl->inRange(); }

QvDbObjectId QvDbObjectIterator::objectId() const
{
    return m_impl->inRange() ? m_impl->ids[static_cast<std::size_t>(m_impl->pos)] : QvDbObjectId::kNull;
}

void QvDbObjectIterator::step(bool backwards, bool skipDeleted)
{
    // Past either end the iterator stays put; only start brings it back.
    if (!m_impl->inRange())
        return;
    const int direction = backwards ? -1 : 1;
    m_impl->pos += direction;
    if (skipDeleted)
        m_impl->skipErased(direction);
}

// ---- QvDbBlockReference ----------------------------------------------------------

QvDbBlockReference::QvDbBlockReference(QvDbImpObject* imp) : QvDbEntity(imp) {}

QVSIM_RX_CLASS(QvDbBlockReference, QvDbEntity::desc())

QvGePoint3d QvDbBlockReference::position() const { return rec(this).position; }
Qvhx::ErrorStatus QvDbBlockReference::setPosition(const QvGePoint3d& p)
{
    if (!qvsim::isFinitePoint(p))
        return Qvhx::eInvalidInput;
    if (Qvhx::ErrorStatus es = qvsim::beginChange(this, false); es != Qvhx::eOk)
        return es;
    // The attributes move with their block reference, as on a real host.
    const QvGeVector3d shift = p - rec(this).position;
    qvsim::transformRecord(*m_imp, QvGeMatrix3d::translation(shift));
    // Stores p itself, because the old position plus a rounded difference need not equal p to the
    // last bit.
    rec(this).position = p;
    return Qvhx::eOk;
}

QvGeVector3d QvDbBlockReference::scaleFactors() const { return rec(this).scale; }
double QvDbBlockReference::rotation() const { return rec(this).rotation; }
QvGeVector3d QvDbBlockReference::normal() const { return rec(this).normal; }
const wchar_t* QvDbBlockReference::blockName() const { return rec(this).block ? rec(this).block->c_str() : L""; }

QvGeMatrix3d QvDbBlockReference::blockTransform() const
{
    return qvsim::blockTransformOf(rec(this), qvsim::measuringDatabase(*m_imp));
}

QvDbObjectIterator* QvDbBlockReference::attributeIterator() const
{
    if (qvsim::faultHit(qvsim::Fault::AttributeIterator))
        return nullptr;
    auto* impl = new QvDbObjectIterator::Impl;
    // A reference in no database gets an empty iterator, not null. Erased attributes are still
    // collected, since skipping happens while walking.
    if (const qvsim::Database* db = m_imp->id.db)
        for (std::uint32_t index : rec(this).attributes)
            if (const QvDbImpObject* a = db->object(index))
                impl->ids.push_back(qvsim::objectIdOf(*a));
    return new QvDbObjectIterator(impl);
}

// ---- QvDbLine --------------------------------------------------------------------

QvDbLine::QvDbLine(QvDbImpObject* imp) : QvDbEntity(imp) {}

QVSIM_RX_CLASS(QvDbLine, QvDbEntity::desc())
QvGePoint3d QvDbLine::startPoint() const { return qvsim::recordOf<qvsim::LineRecord>(this).start; }
QvGePoint3d QvDbLine::endPoint() const { return qvsim::recordOf<qvsim::LineRecord>(this).end; }
