// Hit tests on entity outlines as the user sees them: in the plan view of the current
// UCS, so outlines are projected onto its xy plane before they are tested.
//
// A point hits an outline when it lies inside a closed piece or within the aperture
// (PICKBOX, drawing units) of any edge. A window holds an outline when every point of
// it is inside; a crossing window takes an outline that it touches at all.
// Error contract: an empty outline is never hit, held or crossed.
#pragma once

#include <vector>

#include "host/qvge.h"
#include "hostsim/db/query.h"

namespace qvsim {

struct Point2 {
    double x = 0.0, y = 0.0;
};

struct FlatPiece {
    std::vector<Point2> points;
    bool closed = false;
};
using FlatOutline = std::vector<FlatPiece>;

// Projects a world outline onto the xy plane of the UCS given by `worldToUcs`.
FlatOutline flatten(const Outline& outline, const QvGeMatrix3d& worldToUcs);

bool hitsPoint(const FlatOutline& outline, Point2 p, double aperture);
// The window from two opposite corners, in any order.
bool insideWindow(const FlatOutline& outline, Point2 a, Point2 b);
bool crossesWindow(const FlatOutline& outline, Point2 a, Point2 b);

}  // namespace qvsim
