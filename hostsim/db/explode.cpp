// Exploding RTEXT and block references into objects in no database.
#include "hostsim/db/explode.h"

#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/transforms.h"

namespace qvsim {

namespace {

// Turns an RTEXT record into one MTEXT, or a block reference into transformed copies of its
// block's entities, and appends the results to the caller's array. explodeRecord picks the way by
// kind and refuses other kinds. The source record is only read, and a block reference must be in a
// database, where its block is looked up.
std::unique_ptr<QvDbImpObject> mtextOfRText(const RTextRecord& r)
{
    auto m = std::make_unique<MTextRecord>();
    m->layer = r.layer;
    m->annotative = r.annotative;
    m->normal = r.normal.normal();
    m->location = r.position;
    // Takes the unit normal already stored in m, so the normal has to be set first.
    m->direction = directionOfAngle(m->normal, r.rotation);
    m->textHeight = r.height;
    m->attachment = 1;
    m->style = r.style;
    m->contents = r.contents;
    return m;
}

// A copy in no database, as the object it was taken from would be if it stood alone.
std::unique_ptr<QvDbImpObject> freeCopy(const QvDbImpObject& r)
{
    std::unique_ptr<QvDbImpObject> c = r.cloneState();
    c->handle = 0;
    c->owner = OwnerKind::None;
    c->ownerIndex = 0;
    c->extra.reset();
    // A nested reference's attribute indices lead into the database the copy leaves, so they are
    // dropped.
    if (c->kind == EntityKind::BlockReference)
        asInsertRecord(*c).attributes.clear();
    return c;
}

Qvhx::ErrorStatus explodeInsert(const InsertRecord& b, QvArray<QvDbEntity*>& out)
{
    const Database* db = b.id.db;
    const BlockDefinition* def = db ? db->blockOf(b.block) : nullptr;
    if (!def)
        return Qvhx::eKeyNotFound;
    const QvGeMatrix3d m = blockTransformOf(b, db);
    // Copies wait here until every live entity has passed checkTransform. If the second of three
    // is refused, the first copy is freed on return and nothing is appended to out.
    std::vector<std::unique_ptr<QvDbImpObject>> parts;
    for (std::uint32_t index : def->entities) {
        const QvDbImpObject* e = db->object(index);
        if (!e || e->erased)
            continue;
        if (Qvhx::ErrorStatus es = checkTransform(*e, m); es != Qvhx::eOk)
            return es;
        parts.push_back(freeCopy(*e));
        transformRecord(*parts.back(), m);
    }
    for (auto& p : parts)
        out.append(makeFreeObject(std::move(p)));
    return Qvhx::eOk;
}

}  // namespace

Qvhx::ErrorStatus explodeRecord(const QvDbImpObject& record, QvArray<QvDbEntity*>& out)
{
    switch (record.kind) {
    case EntityKind::RText:
        out.append(makeFreeObject(mtextOfRText(asRTextRecord(record))));
        return Qvhx::eOk;
    case EntityKind::BlockReference: return explodeInsert(asInsertRecord(record), out);
    default: return Qvhx::eNotApplicable;
    }
}

}  // namespace qvsim
