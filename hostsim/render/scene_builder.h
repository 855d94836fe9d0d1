// Turning a drawing (as a DrawingView sees it) into a picture's scene: every entity of
// model space in drawing order, block references through their blocks, with the
// overlays of each text (its measured box, its justification point).
//
// Error contract: never fails and changes nothing: records are read directly, no object
// is opened, nothing is counted. An entity that cannot be drawn (a block reference to a
// missing block, a text of no size) adds what it can, possibly nothing.
#pragma once

#include "hostsim/render/drawing_view.h"
#include "hostsim/render/scene.h"

namespace qvsim {

Scene buildScene(const DrawingView& view);

}  // namespace qvsim
