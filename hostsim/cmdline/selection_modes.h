// Which model-space entities a selection mode reaches, before any filter.
// Points are in the current UCS. Error contract: no entity gives an empty answer.
#pragma once

#include <vector>

#include "host/qvdb.h"
#include "hostsim/cmdline/hit_test.h"

namespace qvsim {

class Database;

// The topmost (last drawn) entity whose outline is under the point; null when none.
QvDbObjectId topmostAt(const Database& db, Point2 ucsPoint, double aperture);
// Entities inside the window (crossing: touched by it), in drawing order.
std::vector<QvDbObjectId> inWindow(const Database& db, Point2 a, Point2 b, bool crossing);

}  // namespace qvsim
