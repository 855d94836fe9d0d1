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

// One character of a text: its glyph's outline (font units, held by the font's cache)
// and the map that places it on the plan. A text's characters share their glyphs, so a
// picture writes each outline once and places it where it is used. The characters of
// one line of one style (a run) differ only by the pen, in font units along the line:
// a picture places the run once and each character by its pen.
struct GlyphUse {
    const std::vector<PathCommand>* outline = nullptr;
    PlanAffine place;
    double pen = 0.0;
    bool startsRun = false;  // the first character of its run
};

struct Shape {
    ShapeRole role = ShapeRole::Line;
    std::string handle;  // the entity's handle (hex), "" for none
    std::string kind;    // "TEXT", "MTEXT", ... of the entity drawn
    std::vector<PathCommand> path;  // plan coordinates; unused by point roles and glyphs
    std::vector<GlyphUse> glyphs;   // the Glyphs role: its characters
    PlanPoint at;                   // point roles only
};

// What a shape covers in plan coordinates: its path, or its glyphs' outlines placed
// (the same points, to the bit, as appendMapped would give).
std::vector<PathCommand> shapeOutline(const Shape& shape);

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
