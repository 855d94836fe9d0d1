// Exact extents of quadratic and cubic outlines along a direction.
#include "hostsim/geometry/glyph_outline.h"

#include <cmath>

namespace qvsim {
namespace {

double quadAt(double f0, double f1, double f2, double t)
{
    const double u = 1.0 - t;
    return u * u * f0 + 2.0 * u * t * f1 + t * t * f2;
}

double cubicAt(double f0, double f1, double f2, double f3, double t)
{
    const double u = 1.0 - t;
    return u * u * u * f0 + 3.0 * u * u * t * f1 + 3.0 * u * t * t * f2 + t * t * t * f3;
}

// The start f0 is left out because outlineExtent has already included it. The curve turns where
// its derivative is zero: for 0, 10, 0, d is -20, t is 0.5 and the value 5 is included. With d
// zero it has no turn inside.
void includeQuad(Extent& e, double f0, double f1, double f2)
{
    e.include(f2);
    const double d = f0 - 2.0 * f1 + f2;
    if (d != 0.0) {
        const double t = (f0 - f1) / d;
        if (t > 0.0 && t < 1.0)
            e.include(quadAt(f0, f1, f2, t));
    }
}

void includeCubic(Extent& e, double f0, double f1, double f2, double f3)
{
    e.include(f3);
    // The derivative is 3 (A t^2 + B t + C).
    const double A = -f0 + 3.0 * f1 - 3.0 * f2 + f3;
    const double B = 2.0 * (f0 - 2.0 * f1 + f2);
    const double C = f1 - f0;
    auto tryRoot = [&](double t) {
        if (t > 0.0 && t < 1.0)
            e.include(cubicAt(f0, f1, f2, f3, t));
    };
    const double scale = std::fabs(A) + std::fabs(B) + std::fabs(C);
    if (scale == 0.0)
        return;
    // With A negligible beside the other terms, dividing by it would blow up rounding errors, so
    // the derivative is solved as a straight line.
    if (std::fabs(A) <= 1e-12 * scale) {
        if (B != 0.0)
            tryRoot(-C / B);
        return;
    }
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0)
        return;
    const double s = std::sqrt(disc);
    // The stable form of the two roots.
    const double q = -0.5 * (B + (B >= 0.0 ? s : -s));
    // q adds two terms of the same sign, so no digits cancel; the roots are q / A and C / q. When
    // q is 0 both roots are 0, an end point.
    tryRoot(q / A);
    if (q != 0.0)
        tryRoot(C / q);
}

}  // namespace

// Projecting the control points gives the control values of the projected curve, so each segment
// is solved in one dimension.
Extent outlineExtent(const std::vector<PathCommand>& outline, double a, double b)
{
    Extent e;
    double current = 0.0;
    auto f = [a, b](double x, double y) { return a * x + b * y; };
    for (const PathCommand& c : outline) {
        switch (c.kind) {
        case PathCommand::Kind::MoveTo:
            current = f(c.x, c.y);
            e.include(current);
            break;
        case PathCommand::Kind::LineTo:
            e.include(f(c.x, c.y));
            break;
        case PathCommand::Kind::QuadTo:
            includeQuad(e, current, f(c.x1, c.y1), f(c.x, c.y));
            break;
        case PathCommand::Kind::CubicTo:
            includeCubic(e, current, f(c.x1, c.y1), f(c.x2, c.y2), f(c.x, c.y));
            break;
        case PathCommand::Kind::Close:
            // Close carries no point of its own, so it must not move the current value.
            continue;
        }
        current = f(c.x, c.y);
    }
    return e;
}

}  // namespace qvsim
