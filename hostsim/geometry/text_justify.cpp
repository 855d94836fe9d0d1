// Justification offsets and the span of aligned and fit text.
#include "hostsim/geometry/text_justify.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace qvsim {
namespace {

double normalizedAngle(double a)
{
    const double twoPi = 2.0 * std::numbers::pi;
    a = std::fmod(a, twoPi);
    if (a < 0.0)
        a += twoPi;
    return a >= twoPi ? 0.0 : a;
}

}  // namespace

namespace detail {

KeptTurn g_lastTurn;

void keepTurn(double angle)
{
    g_lastTurn.c = std::cos(angle);
    g_lastTurn.s = std::sin(angle);
    std::memcpy(&g_lastTurn.bits, &angle, sizeof g_lastTurn.bits);
}

}  // namespace detail

SpanFit fitBetween(const Font& font, std::wstring_view text, const TextLineStyle& current,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment)
{
    if (!isSpanJustification(horzMode))
        return {current.height, current.widthFactor, currentRotation, false};
    return fitBetween(font, text, current, measureTextLine(font, text, current), currentRotation, horzMode, start,
                      alignment);
}

SpanFit fitBetween(const Font& font, std::wstring_view text, const TextLineStyle& current, const TextLineBox& box,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment)
{
    SpanFit fit{current.height, current.widthFactor, currentRotation, false};
    if (!isSpanJustification(horzMode))
        return fit;
    const double dx = alignment.x - start.x, dy = alignment.y - start.y;
    const double span = std::hypot(dx, dy);
    const double far0 = spanFarEnd(box);
    if (!std::isfinite(span) || span <= 0.0 || !(std::fabs(far0) > 1e-12 * current.height))
        return fit;
    // A text whose far end lies behind its start point (backward text) reads along -x
    // of its frame: the frame turns the other way round, so the glyphs stay upright.
    fit.rotation = normalizedAngle(std::atan2(dy, dx) + (far0 < 0.0 ? std::numbers::pi : 0.0));
    fit.spanned = true;
    if (horzMode == 3) {
        // Everything the box holds scales with the height, so one ratio is exact.
        fit.height = current.height * span / std::fabs(far0);
        return fit;
    }
    // Fit: solve |far(w)| = span. A width factor that already reaches the span stays as
    // it is, so that opening and saving a fitted text does not move it by rounding.
    const double reached = 1e-13 * span;
    double w0 = current.widthFactor, f0 = std::fabs(far0) - span;
    if (std::fabs(f0) <= reached)
        return fit;
    // Secant steps; without an oblique angle the first, proportional step is exact.
    TextLineStyle style = current;
    auto miss = [&](double w) {
        style.widthFactor = w;
        return std::fabs(spanFarEnd(measureTextLine(font, text, style))) - span;
    };
    double w1 = w0 * span / std::fabs(far0), f1 = miss(w1);
    for (int step = 0; step < 40 && std::fabs(f1) > reached; ++step) {
        double w2 = (f1 != f0) ? w1 - f1 * (w1 - w0) / (f1 - f0) : w1;
        if (!std::isfinite(w2) || w2 <= 0.0 || w2 == w1)
            w2 = w1 * span / (f1 + span);  // a proportional step instead
        if (!std::isfinite(w2) || w2 <= 0.0 || w2 == w1)
            break;
        w0 = w1;
        f0 = f1;
        w1 = w2;
        f1 = miss(w1);
    }
    // A width factor that does not reach the span is no answer: the text keeps its own.
    if (std::isfinite(w1) && w1 > 0.0 && std::fabs(f1) <= 1e-9 * span)
        fit.widthFactor = w1;
    return fit;
}

SpanFit fitBetween(const FontSpec& font, std::wstring_view text, const TextLineStyle& current,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment)
{
    return fitBetween(findFont(font), text, current, currentRotation, horzMode, start, alignment);
}

}  // namespace qvsim
