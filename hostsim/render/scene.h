// A picture's content before it is written: what to draw, in plan coordinates (world
// x and y), in drawing order, tagged with what it shows so the writer can style or leave
// out each role.
//
// Error contract: plain data; extents skip points that are not finite numbers.
#pragma once

#include <string>
#include <vector>

#include "hostsim/geometry/glyph_outline.h"
#include "hostsim/render/plan_geometry.h"

namespace qvsim {

enum class ShapeRole {
    Line,            // a LINE: stroked
    Glyphs,          // the outlines of a text's characters: filled
    TextLines,       // a text's underlines, overlines and strike-through lines: stroked
    TextBox,         // overlay: the box the host measures for a text (closed, stroked)
    Frame,           // overlay: a paragraph's frame of its defined width (closed, dashed)
    JustPoint,       // overlay: the point a text's justification pins (a cross at `at`)
    AlignmentPoint,  // overlay: the far end of an aligned or fit text (a dot at `at`)
};

struct Shape {
    ShapeRole role = ShapeRole::Line;
    std::string handle;  // the entity's handle (hex), "" for none
    std::string kind;    // "TEXT", "MTEXT", ... of the entity drawn
    std::vector<PathCommand> path;  // plan coordinates; unused by point roles
    PlanPoint at;                   // point roles only
};

struct Scene {
    std::vector<Shape> shapes;

    // The plan extents of every shape (curves by their control points, which hold them).
    PlanBox extents() const;
};

// Helpers for building paths.
void moveTo(std::vector<PathCommand>& path, PlanPoint p);
void lineTo(std::vector<PathCommand>& path, PlanPoint p);
void closePath(std::vector<PathCommand>& path);
// A closed polygon through the points.
std::vector<PathCommand> polygonPath(const std::vector<PlanPoint>& corners);
// `outline` (font units or any frame) through `map`, appended to `out`. Affine maps keep
// quadratic and cubic curves exact, so the control points are simply mapped.
void appendMapped(const std::vector<PathCommand>& outline, const PlanAffine& map, std::vector<PathCommand>& out);

}  // namespace qvsim
