// The nested pick: the innermost object under a point, through block references.
//
// [X] model space topmost first; inside a block reference its attributes (picked as
//     themselves) before its block's entities, each topmost first, nested references
//     followed down
// [X] the block-to-world matrix of the innermost object's container chain (identity
//     when not nested) and the chain itself, innermost container first
// [ ] picks of objects inside external references, paper space viewports
//
// Error contract: a point on nothing answers a null entity.
#pragma once

#include <vector>

#include "host/qvdb.h"
#include "hostsim/cmdline/hit_test.h"

namespace qvsim {

class Database;

struct NestedPick {
    QvDbObjectId entity;                   // null: nothing under the point
    QvGeMatrix3d blockToWorld;             // identity when not nested
    std::vector<QvDbObjectId> containers;  // innermost first; empty when not nested
};

NestedPick pickNested(const Database& db, Point2 ucsPoint, double aperture);

}  // namespace qvsim
