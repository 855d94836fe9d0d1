// Walking a block reference and everything it holds: its block's entities in drawing
// order, nested references followed to any depth, then its attributes.
//
// The walk keeps its own stack, so a chain of blocks of any length cannot exhaust the
// program's. A block already on the path (one that holds itself: refused on load) is
// not entered again; its reference then shows its attributes only.
// Error contract: never fails; a reference to a missing block shows its attributes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/transforms.h"

namespace qvsim {

// `records` answers `const BlockDefinition* blockOf(NameRef)` and `const QvDbImpObject*
// record(std::uint32_t)` (null for an index it does not show). `visit(record, xform,
// inBlock)` receives every entity but block references, with the matrix that places it
// in the world; inBlock is false for attributes, which hold world points of their
// reference's container.
template <class Records, class Visit>
void walkBlockReference(const InsertRecord& top, const QvGeMatrix3d& xform, const Database* db,
                        const Records& records, Visit&& visit)
{
    struct Frame {
        const InsertRecord* insert;
        const BlockDefinition* def;  // null: not entered
        QvGeMatrix3d outer, inner;   // the reference's container; its block
        std::size_t nextEntity = 0, nextAttribute = 0;
    };
    std::vector<Frame> path;
    std::unordered_set<const BlockDefinition*> entered;
    auto enter = [&](const InsertRecord& b, const QvGeMatrix3d& outer) {
        const BlockDefinition* def = records.blockOf(b.block);
        if (def && !entered.insert(def).second)
            def = nullptr;
        path.push_back({&b, def, outer, def ? outer * blockTransformOf(b, db) : outer});
    };
    enter(top, xform);
    while (!path.empty()) {
        Frame& f = path.back();
        if (f.def && f.nextEntity < f.def->entities.size()) {
            const QvDbImpObject* e = records.record(f.def->entities[f.nextEntity++]);
            if (!e)
                continue;
            if (e->kind == EntityKind::BlockReference)
                enter(asInsertRecord(*e), f.inner);  // `f` is not used past this point
            else
                visit(*e, f.inner, true);
            continue;
        }
        if (f.nextAttribute < f.insert->attributes.size()) {
            if (const QvDbImpObject* a = records.record(f.insert->attributes[f.nextAttribute++]))
                visit(*a, f.outer, false);
            continue;
        }
        if (f.def)
            entered.erase(f.def);
        path.pop_back();
    }
}

// The records of a database as they are, erased ones hidden.
struct LiveRecords {
    const Database& db;
    const BlockDefinition* blockOf(NameRef name) const { return db.blockOf(name); }
    const QvDbImpObject* record(std::uint32_t index) const
    {
        const QvDbImpObject* r = db.object(index);
        return r && !r->erased ? r : nullptr;
    }
};

}  // namespace qvsim
