// Measuring a line of text from cached glyph metrics.
#include "hostsim/geometry/text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

constexpr double kMaxOblique = 85.0 * std::numbers::pi / 180.0;

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

// tan(0) is 0 with its sign, so upright text makes no call; the pieces of a paragraph
// and the lines of one style share their angle, so the last one is kept by its bits.
double tangentOf(double angle)
{
    if (angle == 0.0)
        return angle;
    struct Kept {
        std::uint64_t bits = 0;  // +0.0, never asked for here
        double tangent = 0.0;
    };
    thread_local Kept kept;
    std::uint64_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if (bits != kept.bits) {
        kept.tangent = std::tan(angle);
        kept.bits = bits;
    }
    return kept.tangent;
}

}  // namespace

TextLineBox measureCodePoints(const Font& font, std::u32string_view chars, const TextLineStyle& style)
{
    TextLineBox box;
    box.mirroredX = style.mirrorX;
    box.mirroredY = style.mirrorY;
    if (!usable(style.height) || !usable(style.widthFactor) || chars.empty())
        return box;
    const double oblique = std::isfinite(style.oblique) ? std::clamp(style.oblique, -kMaxOblique, kMaxOblique) : 0.0;
    // Page x = k * (w * (pen + x) + t * y) = k * w * (pen + x + (t / w) * y).
    const double k = style.height / font.capHeight();
    const double w = style.widthFactor;
    const double shear = tangentOf(oblique) / w;

    Extent xs, ys;  // font units, x before the width factor
    double pen = 0.0;
    const double tracking = usable(style.tracking) ? style.tracking : 1.0;
    for (char32_t c : chars) {
        const GlyphMetrics& g = font.glyph(c);
        const double advance = tracking == 1.0 ? g.advance : g.advance * tracking;
        if (g.hasInk) {
            // Upright text (the common case) needs no sheared outline: its extent is the
            // glyph's own, as shearedXExtent would answer it, without a second look-up.
            Extent e;
            if (shear == 0.0) {
                e.include(g.xMin);
                e.include(g.xMax);
            } else {
                e = font.shearedXExtent(c, shear);
            }
            xs.include(pen + e.min);
            xs.include(pen + e.max);
            ys.include(g.yMin);
            ys.include(g.yMax);
        } else if (advance > 0.0) {
            xs.include(pen);
            xs.include(pen + advance);
            ys.include(0.0);
        }
        pen += advance;
    }
    box.advance = std::max(0.0, k * w * pen);
    if (xs.empty)
        return box;
    box.xMin = k * w * xs.min;
    box.xMax = k * w * xs.max;
    box.yMin = k * ys.min;
    box.yMax = k * ys.max;
    if (style.mirrorX) {
        const double xMin = -box.xMax;
        box.xMax = -box.xMin;
        box.xMin = xMin;
    }
    if (style.mirrorY) {
        const double yMin = -box.yMax;
        box.yMax = -box.yMin;
        box.yMin = yMin;
    }
    return box;
}

TextLineBox measureTextLine(const Font& font, std::wstring_view text, const TextLineStyle& style)
{
    // The same line is measured several times in a row (the box before a change, the
    // settling at close, the box after): the last one is kept with what it was
    // measured from, compared exactly.
    struct Last {
        const Font* font = nullptr;
        std::uint64_t generation = 0;
        std::wstring text;
        TextLineStyle style;
        TextLineBox box;
    };
    static Last last;  // the host runs on one thread
    const auto same = [](const TextLineStyle& a, const TextLineStyle& b) {
        return std::memcmp(&a.height, &b.height, sizeof(double)) == 0 &&
               std::memcmp(&a.widthFactor, &b.widthFactor, sizeof(double)) == 0 &&
               std::memcmp(&a.oblique, &b.oblique, sizeof(double)) == 0 && a.mirrorX == b.mirrorX &&
               a.mirrorY == b.mirrorY && std::memcmp(&a.tracking, &b.tracking, sizeof(double)) == 0;
    };
    if (last.font == &font && last.generation == fontCacheGeneration() && same(last.style, style) &&
        last.text == text)
        return last.box;
    // Kept between calls so that measuring does not allocate once it has warmed up.
    static std::u32string chars;
    decodeDrawnChars(text, chars);
    const TextLineBox box = measureCodePoints(font, chars, style);
    last.font = &font;
    last.generation = fontCacheGeneration();
    last.text.assign(text);
    last.style = style;
    last.box = box;
    return box;
}

TextLineBox measureTextLine(const FontSpec& font, std::wstring_view text, double height,
                            double widthFactor, double oblique, bool mirrorX, bool mirrorY)
{
    return measureTextLine(findFont(font), text, TextLineStyle{height, widthFactor, oblique, mirrorX, mirrorY});
}

}  // namespace qvsim
