// Point, window and crossing tests on projected outlines.
#include "hostsim/cmdline/hit_test.h"

#include <algorithm>
#include <cmath>

namespace qvsim {

namespace {

// Projects p onto the line through a and b as the fraction t of the way from a, then measures to
// that point. With a (0,0), b (10,0) and p (3,4), t is 0.3 and the distance 4.
double distanceToSegment(Point2 p, Point2 a, Point2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // forEachEdge passes a one-point piece as an edge with equal ends; len2 is then 0, and t stays
    // 0 instead of dividing by zero.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Past an end the distance runs to that end point: p (13,4) on the same segment has t 1.3,
    // held to 1, and is 5 away.
    t = std::clamp(t, 0.0, 1.0);
    const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

// Crossing-number test; points on the boundary are caught by the aperture test.
bool insidePolygon(const std::vector<Point2>& poly, Point2 p)
{
    bool inside = false;
    // j trails i and starts at the last vertex, so the closing edge is tested without a repeated
    // first point.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point2 a = poly[i], b = poly[j];
        // A vertex level with p counts as not above it, so an outline passing through that vertex
        // is counted once. Horizontal edges are skipped, which keeps the divisor below nonzero.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

struct Box {
    double x0, y0, x1, y1;
    bool contains(Point2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Box boxOf(Point2 a, Point2 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

double cross(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Two segments cross when each has its ends on opposite sides of the other. For (0,0)-(2,2) and
// (0,2)-(2,0) the products are -4, 4, 4 and -4, so they do.
bool segmentsMeet(Point2 a, Point2 b, Point2 c, Point2 d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSegment = [](Point2 p, Point2 q, Point2 r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    // A zero product puts an end on the other segment's line, and the range test tells whether it
    // lies within that segment. This catches touching ends and collinear overlaps.
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

template <class F>
void forEachEdge(const FlatPiece& piece, F f)
{
    const std::size_t n = piece.points.size();
    if (n == 1)
        f(piece.points[0], piece.points[0]);
    for (std::size_t i = 0; i + 1 < n; ++i)
        f(piece.points[i], piece.points[i + 1]);
    // With two points the closing edge would only repeat the one already visited.
    if (piece.closed && n > 2)
        f(piece.points[n - 1], piece.points[0]);
}

// Needed by insideWindow, whose loop finds no point outside when there are no points at all.
bool hasPoints(const FlatOutline& outline)
{
    return std::any_of(outline.begin(), outline.end(), [](const FlatPiece& p) { return !p.points.empty(); });
}

}  // namespace

FlatOutline flatten(const Outline& outline, const QvGeMatrix3d& worldToUcs)
{
    FlatOutline flat;
    flat.reserve(outline.pieces.size());
    for (const OutlinePiece& piece : outline.pieces) {
        FlatPiece f;
        f.closed = piece.closed;
        for (QvGePoint3d p : piece.points) {
            // p is a copy, so the caller's outline stays in world coordinates.
            p.transformBy(worldToUcs);
            f.points.push_back({p.x, p.y});
        }
        flat.push_back(std::move(f));
    }
    return flat;
}

bool hitsPoint(const FlatOutline& outline, Point2 p, double aperture)
{
    for (const FlatPiece& piece : outline) {
        if (piece.points.empty())
            continue;
        if (piece.closed && piece.points.size() > 2 && insidePolygon(piece.points, p))
            return true;
        bool near = false;
        forEachEdge(piece, [&](Point2 a, Point2 b) { near = near || distanceToSegment(p, a, b) <= aperture; });
        if (near)
            return true;
    }
    return false;
}

bool insideWindow(const FlatOutline& outline, Point2 a, Point2 b)
{
    if (!hasPoints(outline))
        return false;
    const Box box = boxOf(a, b);
    // Testing the vertices is enough: the box is convex, so an edge between two inside points
    // cannot leave it.
    for (const FlatPiece& piece : outline)
        for (const Point2& p : piece.points)
            if (!box.contains(p))
                return false;
    return true;
}

bool crossesWindow(const FlatOutline& outline, Point2 a, Point2 b)
{
    if (!hasPoints(outline))
        return false;
    const Box box = boxOf(a, b);
    // Listed around the box, so that each corner and the next one form a side.
    const Point2 corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (const FlatPiece& piece : outline) {
        for (const Point2& p : piece.points)
            if (box.contains(p))
                return true;
        // An edge can pass right through the window with both its ends outside.
        bool meets = false;
        forEachEdge(piece, [&](Point2 s, Point2 e) {
            for (int i = 0; i < 4 && !meets; ++i)
                meets = segmentsMeet(s, e, corners[i], corners[(i + 1) % 4]);
        });
        // With no edge meeting the window, all of it lies on one side of the piece, so a single
        // corner can stand for the whole below.
        if (meets)
            return true;
        // The window wholly inside a closed piece.
        if (piece.closed && piece.points.size() > 2 && insidePolygon(piece.points, corners[0]))
            return true;
    }
    return false;
}

}  // namespace qvsim
