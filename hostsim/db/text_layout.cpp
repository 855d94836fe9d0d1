// The dependent points of single-line text, from its justification and its text box.
#include "hostsim/db/text_layout.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "hostsim/db/records.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/text_justify.h"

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

// A point that moved past the height's share: moved unless within its coordinates'
// rounding. Inline: a justification changed moves nearly every text past it.
[[gnu::always_inline]] inline void settlePast(QvGePoint3d& field, const QvGePoint3d& computed, double share, double moved)
{
    const double size = largestCoordinate(field.asVector());
    const double rounding = kPointUlps * unitAbove(size);
    const double tolerance = larger(share, rounding);
    if (moved > tolerance)
        field = computed;
}

// Compared coordinate by coordinate (a length would overflow past 1e154 and leave such
// a point unsettled), against a tolerance relative to the text's height, so that small
// text far from the origin stays on its point; never below the coordinates' rounding.
// A point within the height's share has not moved whatever the rounding (the tolerance
// is never below that share), so the rounding is worked out only past it.
// (The largest of the three differences is past the share exactly when one of them is:
// a NaN difference counts in neither.)
[[gnu::always_inline]] inline void settle(QvGePoint3d& field, const QvGePoint3d& computed, double textHeight)
{
    if (!std::isfinite(computed.x) || !std::isfinite(computed.y) || !std::isfinite(computed.z))
        return;
    const double share = kSettled * std::fabs(textHeight);
    const double dx = std::fabs(field.x - computed.x), dy = std::fabs(field.y - computed.y),
                 dz = std::fabs(field.z - computed.z);
    if (!(dx > share) && !(dy > share) && !(dz > share))
        return;
    settlePast(field, computed, share, larger(dx, larger(dy, dz)));
}

// What QvGePoint3d::transformBy gives, its products and sums in its order.
[[gnu::always_inline]] inline QvGePoint3d through(const QvGeMatrix3d& m, double x, double y, double z)
{
    const auto& e = m.entry;
    return {e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3], e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3],
            e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3]};
}

// Out of line: most texts are anchored at their alignment point, and that path then
// keeps no frame for what a span needs.
[[gnu::noinline]] void spanTo(TextRecord& t, const Database* db)
{
    const QvGeMatrix3d& fromWorld = heldWorldToEntity(t.normal);
    const QvGePoint3d p = through(fromWorld, t.position.x, t.position.y, t.position.z);
    const QvGePoint3d a = through(fromWorld, t.alignment.x, t.alignment.y, t.alignment.z);
    // The first measure is the record's own line: its memo answers it.
    const TextStyle* style = db ? db->styleOf(t.style) : nullptr;
    const TextLineStyle line = lineStyleOf(t);
    const SpanFit fit = fitBetween(lineFontOfStyle(style, db), t.text, line, measureOwnLine(t, style, db), t.rotation,
                                   t.horzMode, {p.x, p.y}, {a.x, a.y});
    if (!fit.spanned)
        return;  // the two points coincide, or the text has no extent
    settleSize(t.height, fit.height);
    settle(t.widthFactor, fit.widthFactor);
    settle(t.rotation, fit.rotation);
    // The alignment point lies in the text's plane, at the position's elevation.
    settle(t.alignment, through(heldEntityToWorld(t.normal), a.x, a.y, p.z), t.height);
}

void anchorAtAlignment(TextRecord& t, const Database* db)
{
    const Offset2d off = justificationOffset(measureOwnLine(t, db ? db->styleOf(t.style) : nullptr, db), t.height,
                                             t.horzMode, t.vertMode);
    const QvGePoint3d a = through(heldWorldToEntity(t.normal), t.alignment.x, t.alignment.y, t.alignment.z);
    const Point2d start = startFromAlignment({a.x, a.y}, off, t.rotation);
    settle(t.position, through(heldEntityToWorld(t.normal), start.x, start.y, a.z), t.height);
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
