// Writing scenes as an SVG document: one panel per scene, all on the same scale and
// over the same world extents so that panels can be compared point for point.
//
// Picture units are pixels with y down; the world's y axis (up) is flipped. The longer
// side of the drawing's extents spans `contentSize` pixels, with a fixed margin around.
// Two panels are stacked (the first on top) when the drawing is wider than tall, else
// put side by side (the first on the left); each labelled panel shows its label in
// glyph outlines above its content. Output is deterministic: fixed decimals
// (svg_number.h), shapes in scene order within their role, no dates or paths.
//
// Error contract: never fails; shapes with a point that is not a finite number are left
// out; an empty scene gives a blank panel of the margin's size.
#pragma once

#include <string>
#include <vector>

#include "hostsim/render/scene.h"

namespace qvsim {

struct SvgPanel {
    const Scene* scene = nullptr;
    std::string label;  // ASCII; "" for none
};

struct SvgLook {
    bool textBoxes = true;            // TextBox and Frame shapes
    bool justificationPoints = true;  // JustPoint and AlignmentPoint shapes
    double contentSize = 1000.0;      // pixels of the extents' longer side
};

// `panelMaps` (when given) receives each panel's map from world x, y to picture units,
// so that a viewer can turn a point of the picture back into the drawing's.
std::string writeSvg(const std::vector<SvgPanel>& panels, const SvgLook& look,
                     std::vector<PlanAffine>* panelMaps = nullptr);

}  // namespace qvsim
