// The database's read-only questions for selection, picks and pictures.
#include "hostsim/db/query.h"

#include <cmath>

#include "hostsim/db/database.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/entity_list.h"
#include "hostsim/db/nested_walk.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/db/transforms.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

// An erased record counts here as no entity at all. Questions that must still answer for an erased
// one (its kind, layer, block transform, or whether it is erased) call resolveObjectId themselves.
const QvDbImpObject* live(QvDbObjectId id)
{
    const QvDbImpObject* r = resolveObjectId(id);
    return r && !r->erased ? r : nullptr;
}

// The four corners of a box in a text's frame, placed at `origin` (world) in the plane
// of `normal`, turned by `rotation`.
OutlinePiece textBoxPiece(const TextLineBox& box, const QvGePoint3d& origin, const QvGeVector3d& normal,
                          double rotation)
{
    // The box is measured in the text's own axes: x runs along the baseline and y is normal × x,
    // so with a normal of +Z and x along +X, y is +Y.
    const QvGeVector3d x = directionOfAngle(normal, rotation);
    const QvGeVector3d y = normal.normal().crossProduct(x).normal();
    OutlinePiece piece;
    piece.closed = true;
    // The two arrays are read in pairs, going round the box: x from 0 to 10 and y from -1 to 2
    // give (0,-1), (10,-1), (10,2), (0,2).
    const double xs[4] = {box.xMin, box.xMax, box.xMax, box.xMin};
    const double ys[4] = {box.yMin, box.yMin, box.yMax, box.yMax};
    for (int i = 0; i < 4; ++i)
        piece.points.push_back(origin + x * xs[i] + y * ys[i]);
    return piece;
}

// A paragraph's frame: width w, height h, the location placed by the attachment.
OutlinePiece framePiece(const QvGePoint3d& location, const QvGeVector3d& normal, const QvGeVector3d& direction,
                        int attachment, double w, double h)
{
    const QvGeVector3d d = direction.normal();
    const QvGeVector3d up = normal.normal().crossProduct(d).normal();
    // Attachments count from 1, row by row from the top left, three to a row. Attachment 6 gives
    // column 2 and row 1, so the top-left corner lies a full width back along the direction and
    // half a height up from the location.
    const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
    const QvGePoint3d topLeft = location - d * (0.5 * column * w) + up * (0.5 * row * h);
    OutlinePiece piece;
    piece.closed = true;
    piece.points = {topLeft - up * h, topLeft - up * h + d * w, topLeft + d * w, topLeft};
    return piece;
}

// The outline of one entity that is not a block reference, placed by `xform`.
void addOwnOutline(const QvDbImpObject& r, const QvGeMatrix3d& xform, Outline& out)
{
    const Database* db = r.id.db;
    switch (r.kind) {
    case EntityKind::Text:
    case EntityKind::AttributeDefinition:
    case EntityKind::Attribute: {
        const TextRecord& t = asTextRecord(r);
        out.pieces.push_back(textBoxPiece(measureTextRecord(t, db), t.position, t.normal, t.rotation));
        break;
    }
    case EntityKind::MText: {
        const MTextRecord& m = asMTextRecord(r);
        const MTextSize layout = mtextSizeOf(m, db);
        // A width set on the paragraph wins over the measured one, even when the lines are
        // shorter: width 60 with lines of 42 gives a frame of 60, width 0 gives 42. The height is
        // measured in either case.
        out.pieces.push_back(framePiece(m.location, m.normal, m.direction, m.attachment,
                                        m.width > 0.0 ? m.width : layout.actualWidth, layout.actualHeight));
        break;
    }
    case EntityKind::RText: {
        const RTextRecord& t = asRTextRecord(r);
        // Measured through a temporary paragraph that takes over only contents, style and height.
        // Attachment 1 below is column 0, row 0, which makes the position the top-left corner.
        MTextRecord m;
        m.contents = t.contents;
        m.style = t.style;
        m.textHeight = t.height;
        const MTextSize layout = mtextSizeOf(m, db);
        out.pieces.push_back(framePiece(t.position, t.normal, directionOfAngle(t.normal, t.rotation), 1,
                                        layout.actualWidth, layout.actualHeight));
        break;
    }
    case EntityKind::Opaque: {
        // The outline the file's geometry gave; none: never inside a window, never picked.
        // A curve, not an area as a text's box is: what lies inside it is not on it.
        const OpaqueRecord& o = asOpaqueRecord(r);
        // Leaves the function, not just the switch: with no piece added, the loop at the end would
        // transform the piece of an earlier entity a second time, or call back() on an empty list.
        if (o.outline.empty())
            return;
        // The piece stays open even for a closed curve, which repeats its first point instead: A,
        // B, C becomes A, B, C, A.
        out.pieces.push_back({o.outline, false});
        if (o.closed)
            out.pieces.back().points.push_back(o.outline.front());
        break;
    }
    case EntityKind::Line: {
        const LineRecord& l = asLineRecord(r);
        out.pieces.push_back({{l.start, l.end}, false});
        break;
    }
    case EntityKind::BlockReference: return;
    }
    // Each case that gets here has added exactly one piece. Those before it in `out` already went
    // through their own entity's matrix, so only the last is moved.
    for (auto& p : out.pieces.back().points)
        p.transformBy(xform);
}

// A block reference's outline is that of what it holds, to any depth of nesting.
void addOutline(const QvDbImpObject& r, const QvGeMatrix3d& xform, Outline& out)
{
    if (r.kind != EntityKind::BlockReference) {
        addOwnOutline(r, xform, out);
        return;
    }
    // The walk starts from `xform` and hands over a matrix with each entity, which places that
    // entity in place of `xform`. A reference without a database adds nothing.
    if (const Database* db = r.id.db)
        walkBlockReference(asInsertRecord(r), xform, db, LiveRecords{*db},
                           [&](const QvDbImpObject& e, const QvGeMatrix3d& m, bool) { addOwnOutline(e, m, out); });
}

}  // namespace

std::vector<QvDbObjectId> modelSpaceEntities(const Database& db)
{
    std::vector<QvDbObjectId> ids;
    ids.reserve(db.modelSpace().size());
    for (std::uint32_t index : db.modelSpace())
        if (const QvDbImpObject* r = db.object(index); r && !r->erased)
            ids.push_back(objectIdOf(*r));
    return ids;
}

QvDbObjectId lastEntity(const Database& db)
{
    const auto& ms = db.modelSpace();
    // Searched from the end, so it stops at the first live entity without building the whole list.
    for (auto it = ms.rbegin(); it != ms.rend(); ++it)
        if (const QvDbImpObject* r = db.object(*it); r && !r->erased)
            return objectIdOf(*r);
    return QvDbObjectId::kNull;
}

QvDbObjectId findEntityByHandle(const Database& db, std::wstring_view handle)
{
    std::uint64_t h = 0;
    // Text that does not parse as a handle gets the same null id as a handle nobody has.
    if (!parseHandle(handle, h))
        return QvDbObjectId::kNull;
    const QvDbImpObject* r = db.findByHandle(h);
    return r && !r->erased ? objectIdOf(*r) : QvDbObjectId::kNull;
}

const wchar_t* entityKindName(QvDbObjectId id)
{
    const QvDbImpObject* r = resolveObjectId(id);
    return r ? typeNameOf(*r) : L"";
}

// When the id names nothing, `kind` keeps the value the caller gave it.
bool entityKind(QvDbObjectId id, EntityKind& kind)
{
    const QvDbImpObject* r = resolveObjectId(id);
    if (r)
        kind = r->kind;
    return r != nullptr;
}

std::wstring entityLayer(QvDbObjectId id)
{
    const QvDbImpObject* r = resolveObjectId(id);
    return r ? r->layerName() : std::wstring();
}

bool isOnLockedLayer(QvDbObjectId id)
{
    const QvDbImpObject* r = resolveObjectId(id);
    if (!r || !r->id.db)
        return false;
    // A layer the database does not find counts as unlocked.
    const Layer* layer = r->id.db->layerOf(r->layer);
    return layer && layer->locked;
}

bool hasAttributesFlag(QvDbObjectId id)
{
    const QvDbImpObject* r = live(id);
    return r && r->kind == EntityKind::BlockReference && hasLiveAttributes(asInsertRecord(*r));
}

// False also for an id that names nothing, so false does not prove that the entity exists.
bool isErasedEntity(QvDbObjectId id)
{
    const QvDbImpObject* r = resolveObjectId(id);
    return r && r->erased;
}

std::vector<QvDbObjectId> blockEntities(QvDbObjectId insert)
{
    std::vector<QvDbObjectId> ids;
    const QvDbImpObject* r = live(insert);
    if (!r || r->kind != EntityKind::BlockReference)
        return ids;
    const Database* db = r->id.db;
    // Attributes are not among these: they hang on the reference itself, and attributesOf lists
    // them. A name with no definition gives an empty list.
    if (const BlockDefinition* def = db->blockOf(asInsertRecord(*r).block))
        for (std::uint32_t index : def->entities)
            if (const QvDbImpObject* e = db->object(index); e && !e->erased)
                ids.push_back(objectIdOf(*e));
    return ids;
}

const BlockDefinition* referencedBlock(QvDbObjectId insert)
{
    const QvDbImpObject* r = live(insert);
    if (!r || r->kind != EntityKind::BlockReference || !r->id.db)
        return nullptr;
    return r->id.db->blockOf(asInsertRecord(*r).block);
}

std::vector<QvDbObjectId> attributesOf(QvDbObjectId insert)
{
    std::vector<QvDbObjectId> ids;
    const QvDbImpObject* r = live(insert);
    if (!r || r->kind != EntityKind::BlockReference)
        return ids;
    for (std::uint32_t index : asInsertRecord(*r).attributes)
        if (const QvDbImpObject* a = r->id.db->object(index); a && !a->erased)
            ids.push_back(objectIdOf(*a));
    return ids;
}

// An erased reference still gives its matrix. Anything else gives the identity, which leaves
// points where they are.
QvGeMatrix3d blockTransform(QvDbObjectId insert)
{
    const QvDbImpObject* r = resolveObjectId(insert);
    if (!r || r->kind != EntityKind::BlockReference)
        return QvGeMatrix3d::kIdentity;
    return blockTransformOf(asInsertRecord(*r), r->id.db);
}

Outline worldOutline(QvDbObjectId id, const QvGeMatrix3d& xform)
{
    Outline out;
    if (const QvDbImpObject* r = live(id))
        addOutline(*r, xform, out);
    return out;
}

}  // namespace qvsim
