// Measuring a line of text from cached glyph metrics.
#include "hostsim/geometry/text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "hostsim/geometry/ascii_rows.h"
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

GlyphRow rowOf(const Font& font, char32_t c, double shear)
{
    const GlyphMetrics& g = font.glyph(c);
    GlyphRow r{g.advance, 0.0, 0.0, g.yMin, g.yMax, g.hasInk, true, {0.0, 0.0}, {0.0, 0.0}, {g.advance, -0.0}};
    if (!g.hasInk) {
        // A blank advances over a stretch of baseline; a glyph with neither adds nothing.
        constexpr double kInf = std::numeric_limits<double>::infinity();
        if (g.advance > 0.0) {
            r.high[0] = g.advance;
        } else {
            r.low[0] = r.low[1] = kInf;
            r.high[0] = r.high[1] = -kInf;
        }
        return r;
    }
    // Upright text (the common case) needs no sheared outline: its extent is the
    // glyph's own, as shearedXExtent would answer it, without a second look-up.
    Extent e;
    if (shear == 0.0) {
        e.include(g.xMin);
        e.include(g.xMax);
    } else {
        e = font.shearedXExtent(c, shear);
    }
    r.xMin = e.min;
    r.xMax = e.max;
    // The ends in the order the measure includes them: the first of two equal ones.
    r.low[0] = e.min;
    r.high[0] = e.max;
    r.low[1] = g.yMax < g.yMin ? g.yMax : g.yMin;
    r.high[1] = g.yMax > g.yMin ? g.yMax : g.yMin;
    return r;
}

bool finiteRow(const GlyphRow& r)
{
    return std::isfinite(r.advance) && std::isfinite(r.xMin) && std::isfinite(r.xMax) && std::isfinite(r.yMin) &&
           std::isfinite(r.yMax);
}

}  // namespace

void AsciiRows::fill(char32_t c)
{
    rows[c] = rowOf(*font, c, shear);
    finite = finite && finiteRow(rows[c]);
}

// asciiRowsOf for rows other than the ones found last: the other kept ones, or new.
AsciiRows& ascii_rows_detail::rowsMetAgain(Kept& kept, const Font& font, double shear)
{
    const std::uint64_t generation = fontCacheGeneration();
    const std::uint64_t shearBits = shearBitsOf(shear);
    kept.last ^= 1u;
    AsciiRows& r = kept.rows[kept.last];
    if (r.font != &font || r.generation != generation || r.shearBits != shearBits) {
        r.font = &font;
        r.generation = generation;
        r.shearBits = shearBits;
        r.shear = shear;
        for (GlyphRow& row : r.rows)
            row.filled = false;
        r.finite = true;
    }
    return r;
}

MeasuringStyle::MeasuringStyle(const Font& f, const TextLineStyle& s) : font(&f), style(s)
{
    usable = qvsim::usable(s.height) && qvsim::usable(s.widthFactor);
    if (!usable)
        return;
    const double oblique = std::isfinite(s.oblique) ? std::clamp(s.oblique, -kMaxOblique, kMaxOblique) : 0.0;
    // Page x = k * (w * (pen + x) + t * y) = k * w * (pen + x + (t / w) * y).
    k = s.height / f.capHeight();
    w = s.widthFactor;
    shear = tangentOf(oblique) / w;
    tracking = qvsim::usable(s.tracking) ? s.tracking : 1.0;
}

TextLineBox measureCodePoints(const MeasuringStyle& m, std::u32string_view chars)
{
    TextLineBox box;
    box.mirroredX = m.style.mirrorX;
    box.mirroredY = m.style.mirrorY;
    if (!m.usable || chars.empty())
        return box;
    const Font& font = *m.font;
    const double k = m.k, w = m.w, shear = m.shear, tracking = m.tracking;

    Extent xs, ys;  // font units, x before the width factor
    double pen = 0.0;
    const auto place = [&](double advance, bool hasInk, double xMin, double xMax, double yMin, double yMax) {
        advance = tracking == 1.0 ? advance : advance * tracking;
        if (hasInk) {
            xs.include(pen + xMin);
            xs.include(pen + xMax);
            ys.include(yMin);
            ys.include(yMax);
        } else if (advance > 0.0) {
            xs.include(pen);
            xs.include(pen + advance);
            ys.include(0.0);
        }
        pen += advance;
    };
    if (shear == 0.0) {
        // Upright text (the common case) needs no sheared outline: its extent is the
        // glyph's own, as shearedXExtent would answer it, read from the glyph itself.
        for (char32_t c : chars) {
            const GlyphMetrics& g = font.glyph(c);
            Extent e;
            if (g.hasInk) {
                e.include(g.xMin);
                e.include(g.xMax);
            }
            place(g.advance, g.hasInk, e.min, e.max, g.yMin, g.yMax);
        }
    } else {
        // Slanted text reads the characters below 128 from kept rows, looked up at the
        // first one: the font keeps a glyph's sheared extent by the shear, found by a search.
        AsciiRows* ascii = nullptr;
        for (char32_t c : chars) {
            if (c < 128 && !ascii)
                ascii = &asciiRowsOf(font, shear);
            const GlyphRow r = c < 128 ? ascii->row(c) : rowOf(font, c, shear);
            place(r.advance, r.hasInk, r.xMin, r.xMax, r.yMin, r.yMax);
        }
    }
    box.advance = std::max(0.0, k * w * pen);
    if (xs.empty)
        return box;
    scaleInkIntoBox(box, m, xs.min, xs.max, ys.min, ys.max);
    return box;
}

TextLineBox measureCodePoints(const Font& font, std::u32string_view chars, const TextLineStyle& style)
{
    return measureCodePoints(MeasuringStyle(font, style), chars);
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
