// Plan-view geometry of pictures: 2D points, affine maps and boxes on the world XY plane.
//
// Error contract: pure value types; nothing fails. A box that includes no point is empty.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/qvge.h"

namespace qvsim {

struct PlanPoint {
    double x = 0.0, y = 0.0;
};

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct PlanAffine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    PlanPoint apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    PlanPoint apply(PlanPoint p) const { return apply(p.x, p.y); }
    // This map after `first`: p -> this(first(p)).
    PlanAffine after(const PlanAffine& first) const
    {
        return {a * first.a + c * first.b, b * first.a + d * first.b,
                a * first.c + c * first.d, b * first.c + d * first.d,
                a * first.e + c * first.f + e, b * first.e + d * first.f + f};
    }
};

// The plan view of a 3D map restricted to a plane: (u, v) -> the world x and y of
// m * (u, v, 0, 1). The picture is a plan, so z is dropped.
inline PlanAffine planOfPlaneMap(const QvGeMatrix3d& m)
{
    return {m.entry[0][0], m.entry[1][0], m.entry[0][1], m.entry[1][1], m.entry[0][3], m.entry[1][3]};
}

inline PlanPoint planOf(const QvGePoint3d& p) { return {p.x, p.y}; }

struct PlanBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool empty = true;

    void include(PlanPoint p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        if (empty) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            empty = false;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    void include(const PlanBox& o)
    {
        if (o.empty)
            return;
        include(PlanPoint{o.minX, o.minY});
        include(PlanPoint{o.maxX, o.maxY});
    }
    double width() const { return empty ? 0.0 : maxX - minX; }
    double height() const { return empty ? 0.0 : maxY - minY; }
};

}  // namespace qvsim
