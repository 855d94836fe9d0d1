// Point, window and crossing selection over model space.
#include "hostsim/cmdline/selection_modes.h"

#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

// Both searches bring each model-space entity's world outline into the current UCS and test it
// there in two dimensions, so the caller's points need no conversion.
QvDbObjectId topmostAt(const Database& db, Point2 ucsPoint, double aperture)
{
    const QvGeMatrix3d toUcs = worldToUcs(db.ucs());
    const std::vector<QvDbObjectId> all = modelSpaceEntities(db);
    // The list is in drawing order, so walking it backwards makes the first hit the topmost: with
    // A, B, C drawn in turn and A and B under the point, B is returned and A is never outlined.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (hitsPoint(flatten(worldOutline(*it), toUcs), ucsPoint, aperture))
            return *it;
    return QvDbObjectId::kNull;
}

std::vector<QvDbObjectId> inWindow(const Database& db, Point2 a, Point2 b, bool crossing)
{
    const QvGeMatrix3d toUcs = worldToUcs(db.ucs());
    std::vector<QvDbObjectId> hits;
    for (QvDbObjectId id : modelSpaceEntities(db)) {
        const FlatOutline flat = flatten(worldOutline(id), toUcs);
        // Hits keep the order of the walk, which callers receive as drawing order.
        if (crossing ? crossesWindow(flat, a, b) : insideWindow(flat, a, b))
            hits.push_back(id);
    }
    return hits;
}

}  // namespace qvsim
