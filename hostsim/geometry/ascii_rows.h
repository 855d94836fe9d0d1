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
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hostsim/geometry/font_registry.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_measure.h"

namespace qvsim {

struct GlyphRow {
    // As the glyph gives it; the x extent as the slant shears its ink (upright, its own box).
    double advance, xMin, xMax, yMin, yMax;
    bool hasInk;
    bool filled;  // worked out (AsciiRows::row)
    // What the glyph adds to a line's extents from the pen, in the order the measure
    // includes its values, x beside y: the low and high ends of its ink, of the stretch a
    // blank advances over (with y 0), or of nothing (+inf and -inf, which no sum moves);
    // and the pen's step, beside -0 (which leaves a y as it is, its sign too).
    alignas(16) double low[2];
    double high[2];
    double step[2];
};

struct AsciiRows {
    const Font* font = nullptr;  // null: unused
    std::uint64_t generation = 0;
    std::uint64_t shearBits = 0;  // 0 for upright (a shear of either zero)
    double shear = 0.0;
    // False once a row worked out has a value that is not finite: the branch-free sums
    // answer as the measure's only for finite values.
    bool finite = true;
    GlyphRow rows[128] = {};

    const GlyphRow& row(char32_t c)
    {
        if (!rows[c].filled)
            fill(c);
        return rows[c];
    }
    void fill(char32_t c);
};

namespace ascii_rows_detail {
// The rows of the two fonts and slants met last on this thread (a drawing's paragraphs
// mostly alternate between a style or two), the one found last looked at first.
struct Kept {
    AsciiRows rows[2];
    unsigned last = 0;
};
inline Kept& kept()
{
    thread_local Kept kept;  // nothing to destroy when a thread ends
    return kept;
}
inline std::uint64_t shearBitsOf(double shear)
{
    std::uint64_t bits = 0;  // either zero
    if (shear != 0.0)
        std::memcpy(&bits, &shear, sizeof bits);
    return bits;
}
AsciiRows& rowsMetAgain(Kept& kept, const Font& font, double shear);
}  // namespace ascii_rows_detail

// The rows of the font in the slant (a shear as MeasuringStyle has it); valid until the
// rows of two other fonts or slants are asked for on this thread. Inline for the rows
// found last.
inline AsciiRows& asciiRowsOf(const Font& font, double shear)
{
    ascii_rows_detail::Kept& kept = ascii_rows_detail::kept();
    AsciiRows& r = kept.rows[kept.last];
    if (r.font == &font && r.shearBits == ascii_rows_detail::shearBitsOf(shear) && r.generation == fontGenerationNow())
        return r;
    return ascii_rows_detail::rowsMetAgain(kept, font, shear);
}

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
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double x0, x1, y0, y1, pen;
    std::size_t end;
    for (;;) {
        // A row not worked out yet is worked out, and the word measured again from its
        // start: no call among the sums.
        std::uint32_t missing = 128;
#if defined(__SSE2__)
        __m128d low = _mm_set_pd(kInf, kInf), high = _mm_set_pd(-kInf, -kInf), at = _mm_set_pd(-0.0, 0.0);
#else
        x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf, pen = 0.0;
#endif
        for (end = 0; end < n; ++end) {
            const auto u = static_cast<std::uint32_t>(chars[end]);
            if (u - 33 >= 95) {  // not a printable character below 128 but the space: told apart here
                if (u == ' ')
                    break;
                if (u >= 128)
                    return 0;
            }
            const GlyphRow& r = rows.rows[u];
            if (!r.filled) {
                missing = u;
                break;
            }
#if defined(__SSE2__)
            // Lane by lane the sums below: min and max take the new value unless it does
            // not lie beyond, as they do.
            low = _mm_min_pd(_mm_add_pd(at, _mm_load_pd(r.low)), low);
            high = _mm_max_pd(_mm_add_pd(at, _mm_load_pd(r.high)), high);
            at = _mm_add_pd(at, _mm_load_pd(r.step));
#else
            const double a = pen + r.low[0], b = pen + r.high[0];
            x0 = a < x0 ? a : x0;
            x1 = b > x1 ? b : x1;
            y0 = r.low[1] < y0 ? r.low[1] : y0;
            y1 = r.high[1] > y1 ? r.high[1] : y1;
            pen += r.step[0];
#endif
        }
        if (missing == 128) {
#if defined(__SSE2__)
            x0 = _mm_cvtsd_f64(low);
            y0 = _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
            x1 = _mm_cvtsd_f64(high);
            y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
            pen = _mm_cvtsd_f64(at);
#endif
            break;
        }
        rows.fill(missing);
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
    scaleInkIntoBox(box, m, x0, x1, y0, y1);
    return end;
}

}  // namespace qvsim
