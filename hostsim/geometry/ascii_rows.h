// What a line's measure reads of each character below 128, kept per font and slant.
//
// A row holds a glyph's advance, ink flag and extents, and the same again as the
// branch-free sums of measureAsciiWord read them. Rows are worked out on first use; the
// rows of the two fonts and slants met last are kept per thread (asciiRowsOf), so that a
// paragraph's words, mostly in a style or two, are measured with no glyph look-up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {

struct GlyphRow {
    // As the glyph gives it; the x extent as the slant shears its ink (upright, its own box).
    double advance, xMin, xMax, yMin, yMax;
    bool hasInk;
    // What the glyph adds to a line's x and y extents from the pen, in the order the
    // measure includes its values: its ink's ends, the stretch a blank advances over
    // (with y 0), or nothing (+inf below, -inf above, which no sum moves).
    double x0, x1, y0, y1;
};

struct AsciiRows {
    const Font* font = nullptr;  // null: unused
    std::uint64_t generation = 0;
    std::uint64_t shearBits = 0;  // 0 for upright (a shear of either zero)
    double shear = 0.0;
    std::uint64_t filled[2] = {};  // a bit per row worked out
    // False once a row worked out has a value that is not finite: the branch-free sums
    // answer as the measure's only for finite values.
    bool finite = true;
    GlyphRow rows[128];

    const GlyphRow& row(char32_t c)
    {
        if (!(filled[c >> 6] & (std::uint64_t{1} << (c & 63))))
            fill(c);
        return rows[c];
    }

private:
    void fill(char32_t c);
};

// The rows of the font in the slant (a shear as MeasuringStyle has it); valid until the
// rows of two other fonts or slants are asked for on this thread.
AsciiRows& asciiRowsOf(const Font& font, double shear);

// measureCodePoints(m, word) for the word that starts at `chars` (its characters up to
// the first ' ', at most n), when all of them are below 128, in a style with no tracking
// (m.usable, m.tracking 1), read from the style's rows (asciiRowsOf(*m.font, m.shear))
// with the same sums in the same order: the word's length, or 0, with `box` not set, for
// a character of 128 or above or a row that is not finite. `Char` is wchar_t or char32_t.
template <class Char>
inline std::size_t measureAsciiWord(const MeasuringStyle& m, AsciiRows& rows, const Char* chars, std::size_t n,
                                    TextLineBox& box)
{
    // Every sum starts from an end no value lies beyond: with finite rows each is the
    // first value included, as Extent::include takes it. A pen never is -0, so ties
    // between the x values are equal to the bit; a glyph's y ends come in their order.
    // The word's end found, and its rows worked out, before the sums: no call among them.
    std::size_t end = 0;
    for (; end < n; ++end) {
        const auto u = static_cast<std::uint32_t>(chars[end]);
        if (u >= 128)
            return 0;
        if (u == ' ')
            break;
        rows.row(u);
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double pen = 0.0, x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf;
    for (std::size_t i = 0; i < end; ++i) {
        const GlyphRow& r = rows.rows[static_cast<std::uint32_t>(chars[i])];
        const double a = pen + r.x0, b = pen + r.x1;
        x0 = a < x0 ? a : x0;
        x1 = b > x1 ? b : x1;
        y0 = r.y0 < y0 ? r.y0 : y0;
        y1 = r.y1 > y1 ? r.y1 : y1;
        pen += r.advance;
    }
    if (!rows.finite)
        return 0;
    const double k = m.k, w = m.w;
    box = TextLineBox{};
    box.mirroredX = m.style.mirrorX;
    box.mirroredY = m.style.mirrorY;
    box.advance = std::max(0.0, k * w * pen);
    if (x0 == kInf)
        return end;  // nothing drawn, no blank
    box.xMin = k * w * x0;
    box.xMax = k * w * x1;
    box.yMin = k * y0;
    box.yMax = k * y1;
    if (m.style.mirrorX) {
        const double xMin = -box.xMax;
        box.xMax = -box.xMin;
        box.xMin = xMin;
    }
    if (m.style.mirrorY) {
        const double yMin = -box.yMax;
        box.yMax = -box.yMin;
        box.yMin = yMin;
    }
    return end;
}

}  // namespace qvsim
