// Which objects look different in two pictures of a drawing (before and after its last
// command), told by what is drawn for each handle: the page highlights them.
//
// Error contract: never fails; objects drawn only in `before` (erased since) are not
// named, as there is nothing left to highlight.
#pragma once

#include <set>
#include <string>

#include "hostsim/render/scene.h"

namespace qvsim {

// Handles whose shapes (glyphs, boxes, points) differ, or that are drawn in `now` only.
std::set<std::string> changedHandles(const Scene& before, const Scene& now);

}  // namespace qvsim
