// The dependent points of single-line text, from its justification and its text box.
#include "hostsim/db/text_layout.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "hostsim/db/records.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/coords.h"

namespace qvsim {

namespace {

// A settled text settles to itself: values that differ from what they were only by
// rounding stay as they are, so closing or loading an unchanged text never drifts.
constexpr double kSettled = 1e-9;
// A point may differ from its computed place by a few units in the last place of its
// coordinates before it counts as moved: far from the origin that is more than a
// billionth of a small text's height.
constexpr double kPointUlps = 4.0;

// fmax of two magnitudes with no call made on every close of a text: a NaN gives way to
// the other value, as in fmax; magnitudes have no signed zeros to tell apart.
double larger(double a, double b) { return a < b || a != a ? b : a; }

// A layout that comes out past the largest double (a text far out, a span too long)
// keeps what it had: no record may hold a number that is not finite.
void settle(double& field, double computed)
{
    if (!std::isfinite(computed))
        return;
    if (std::fabs(computed - field) > kSettled * larger(1.0, std::fabs(field)))
        field = computed;
}

// A height is settled relative to itself, whatever its size.
void settleSize(double& field, double computed)
{
    if (!std::isfinite(computed) || !(computed > 0.0))
        return;
    if (std::fabs(computed - field) > kSettled * std::fabs(field))
        field = computed;
}

double largestCoordinate(const QvGeVector3d& v) { return larger(std::fabs(v.x), larger(std::fabs(v.y), std::fabs(v.z))); }

// nextafter(size, +inf) - size for a magnitude, from its bits: the next double above a
// non-negative one is the next bit pattern (infinity and NaN give NaN, as there).
double unitAbove(double size)
{
    std::uint64_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    ++bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next - size;
}

// Compared coordinate by coordinate (a length would overflow past 1e154 and leave such
// a point unsettled), against a tolerance relative to the text's height, so that small
// text far from the origin stays on its point; never below the coordinates' rounding.
void settle(QvGePoint3d& field, const QvGePoint3d& computed, double textHeight)
{
    if (!std::isfinite(computed.x) || !std::isfinite(computed.y) || !std::isfinite(computed.z))
        return;
    const double size = largestCoordinate(field.asVector());
    const double rounding = kPointUlps * unitAbove(size);
    const double tolerance = larger(kSettled * std::fabs(textHeight), rounding);
    if (largestCoordinate(field - computed) > tolerance)
        field = computed;
}

void spanTo(TextRecord& t, const Database* db)
{
    const QvGeMatrix3d toOcs = worldToEntity(t.normal);
    QvGePoint3d p = t.position, a = t.alignment;
    p.transformBy(toOcs);
    a.transformBy(toOcs);
    const SpanFit fit = fitBetween(fontOf(t.style, db), t.text, lineStyleOf(t), t.rotation,
                                   t.horzMode, {p.x, p.y}, {a.x, a.y});
    if (!fit.spanned)
        return;  // the two points coincide, or the text has no extent
    settleSize(t.height, fit.height);
    settle(t.widthFactor, fit.widthFactor);
    settle(t.rotation, fit.rotation);
    // The alignment point lies in the text's plane, at the position's elevation.
    a.z = p.z;
    a.transformBy(heldEntityToWorld(t.normal));
    settle(t.alignment, a, t.height);
}

void anchorAtAlignment(TextRecord& t, const Database* db)
{
    const Offset2d off = justificationOffset(measureTextRecord(t, db), t.height, t.horzMode, t.vertMode);
    QvGePoint3d a = t.alignment;
    a.transformBy(heldWorldToEntity(t.normal));
    const Point2d start = startFromAlignment({a.x, a.y}, off, t.rotation);
    QvGePoint3d p(start.x, start.y, a.z);
    p.transformBy(heldEntityToWorld(t.normal));
    settle(t.position, p, t.height);
}

}  // namespace

void settleTextLayout(TextRecord& t, const Database* db)
{
    if (t.horzMode == 0 && t.vertMode == 0)
        return;
    if (isSpanJustification(t.horzMode))
        spanTo(t, db);
    else
        anchorAtAlignment(t, db);
}

}  // namespace qvsim
