// Glyph outlines as path commands, and their exact extents along a direction.
//
// Error contract: pure functions; an empty outline answers an empty extent.
#pragma once

#include <vector>

namespace qvsim {

// One step of a glyph outline, in font units. QuadTo uses (x1, y1) as its control
// point, CubicTo (x1, y1) and (x2, y2); both end at (x, y). Every contour starts with
// MoveTo and ends with Close.
struct PathCommand {
    enum class Kind { MoveTo, LineTo, QuadTo, CubicTo, Close };
    Kind kind = Kind::MoveTo;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, x = 0.0, y = 0.0;
};

struct Extent {
    double min = 0.0, max = 0.0;
    bool empty = true;
    void include(double v)
    {
        if (empty) { min = max = v; empty = false; return; }
        if (v < min) min = v;
        if (v > max) max = v;
    }
};

// The least and greatest value of a*x + b*y over the outline's curves (not just its
// control points): curve extrema are solved for, so the answer is the tight bound.
// With (a, b) = (1, t) this is the x extent of the outline sheared by x' = x + t*y.
Extent outlineExtent(const std::vector<PathCommand>& outline, double a, double b);

}  // namespace qvsim
