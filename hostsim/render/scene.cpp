// Scene extents and the small path builders the scene's makers share.
#include "hostsim/render/scene.h"

namespace qvsim {

// Point roles count by `at`; the others by their own path and by their glyphs' outlines, each
// point mapped as it is read instead of through the copy shapeOutline would build.
PlanBox Scene::extents() const
{
    PlanBox box;
    for (const Shape& s : shapes) {
        if (s.role == ShapeRole::JustPoint || s.role == ShapeRole::AlignmentPoint) {
            box.include(s.at);
            continue;
        }
        // `at` gives a command's point on the plan.
        const auto include = [&box](const PathCommand& c, const auto& at) {
            switch (c.kind) {
            // The cases fall through so that a curve adds its control points and then its end
            // point: a cubic adds three points, a quadratic two, a move or a line one.
            case PathCommand::Kind::CubicTo: box.include(at(c.x2, c.y2)); [[fallthrough]];
            case PathCommand::Kind::QuadTo: box.include(at(c.x1, c.y1)); [[fallthrough]];
            case PathCommand::Kind::MoveTo:
            case PathCommand::Kind::LineTo: box.include(at(c.x, c.y)); break;
            case PathCommand::Kind::Close: break;
            }
        };
        for (const PathCommand& c : s.path)
            include(c, [](double x, double y) { return PlanPoint{x, y}; });
        for (const GlyphUse& g : s.glyphs)
            for (const PathCommand& c : *g.outline)
                include(c, [&g](double x, double y) { return g.place.apply(x, y); });
    }
    return box;
}

std::vector<PathCommand> shapeOutline(const Shape& shape)
{
    std::vector<PathCommand> out = shape.path;
    // The shape's own path comes first, then each glyph through its own `place`, in character
    // order.
    for (const GlyphUse& g : shape.glyphs)
        appendMapped(*g.outline, g.place, out);
    return out;
}

void moveTo(std::vector<PathCommand>& path, PlanPoint p)
{
    PathCommand c;
    c.kind = PathCommand::Kind::MoveTo;
    c.x = p.x;
    c.y = p.y;
    path.push_back(c);
}

void lineTo(std::vector<PathCommand>& path, PlanPoint p)
{
    PathCommand c;
    c.kind = PathCommand::Kind::LineTo;
    c.x = p.x;
    c.y = p.y;
    path.push_back(c);
}

void closePath(std::vector<PathCommand>& path)
{
    PathCommand c;
    c.kind = PathCommand::Kind::Close;
    path.push_back(c);
}

std::vector<PathCommand> polygonPath(const std::vector<PlanPoint>& corners)
{
    std::vector<PathCommand> path;
    // front() on an empty vector is undefined, so no corners give an empty path. Three corners
    // give a move, two lines and a close; the first corner is not repeated.
    if (corners.empty())
        return path;
    moveTo(path, corners.front());
    for (std::size_t i = 1; i < corners.size(); ++i)
        lineTo(path, corners[i]);
    closePath(path);
    return path;
}

void appendMapped(const std::vector<PathCommand>& outline, const PlanAffine& map, std::vector<PathCommand>& out)
{
    // No reserve here: an exact-size reserve per glyph would defeat the vector's
    // geometric growth and copy the whole path again for every glyph of a text.
    for (PathCommand c : outline) {
        // All three points are mapped whatever the command's kind, which decides the ones a reader
        // uses. `outline` and `out` must be different vectors, because push_back could invalidate
        // the loop over `outline`.
        const PlanPoint p1 = map.apply(c.x1, c.y1);
        const PlanPoint p2 = map.apply(c.x2, c.y2);
        const PlanPoint p = map.apply(c.x, c.y);
        c.x1 = p1.x;
        c.y1 = p1.y;
        c.x2 = p2.x;
        c.y2 = p2.y;
        c.x = p.x;
        c.y = p.y;
        out.push_back(c);
    }
}

}  // namespace qvsim
