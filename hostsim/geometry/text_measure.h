// The box of one line of single-line text, measured with its font.
//
// The box is in the text's own unrotated frame, relative to its start point on the
// baseline (the group 10 point of left-justified text): x along the reading direction
// of unmirrored text, y up. Text height is cap height; the width factor scales x; the
// oblique angle slants the glyphs on the page by x' = x + tan(oblique) * y (after the
// width factor, so the slant on the page is the oblique angle); then the mirror flags
// reflect the whole line:
//   backward (mirrorX)    about the start point's vertical axis: the text runs from
//                         its start point towards -x, as a host draws backward text
//                         whose insertion point stays at its first character;
//   upside down (mirrorY) about the baseline: the glyphs hang below it.
// The box encloses the ink of the glyphs present (exact for the curves) and, for blank
// characters such as spaces, the flat stretch of baseline they advance over: a line of
// spaces is a flat box along its advance; an empty line is a zero box at 0. Characters
// the font lacks measure as the fallback font draws them (see Font); %% codes are
// decoded first.
//
// Error contract: never fails; a height or width factor that is not a finite number
// above 0 gives a zero box; the oblique angle is held within +-85 degrees.
#pragma once

#include <string>
#include <string_view>

#include "hostsim/geometry/fonts.h"

namespace qvsim {

struct TextLineBox {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;  // lower-left, upper-right
    double advance = 0.0;  // length of the pen's path along the reading direction, >= 0
    // The flags the box was measured with: justification reads left/right and
    // bottom/top in the text's reading frame (see text_justify.h).
    bool mirroredX = false;
    bool mirroredY = false;
};

// A line's style, as the measuring functions take it.
struct TextLineStyle {
    double height = 1.0;
    double widthFactor = 1.0;
    double oblique = 0.0;  // radians
    bool mirrorX = false;
    bool mirrorY = false;
    // Paragraph text's tracking (\T): each character's advance is scaled by it, the
    // glyphs keep their size. Single-line text always has 1.
    double tracking = 1.0;
};

TextLineBox measureTextLine(const FontSpec& font, std::wstring_view text, double height,
                            double widthFactor, double oblique, bool mirrorX, bool mirrorY);
TextLineBox measureTextLine(const Font& font, std::wstring_view text, const TextLineStyle& style);

// The same for characters already decoded (no %% codes), as paragraph text uses it.
TextLineBox measureCodePoints(const Font& font, std::u32string_view chars, const TextLineStyle& style);

// A style made ready to measure many lines in one font: what a measure works out from
// the font and style before its first character, worked out once.
struct MeasuringStyle {
    MeasuringStyle() = default;  // measures nothing
    MeasuringStyle(const Font& font, const TextLineStyle& style);
    const Font* font = nullptr;
    TextLineStyle style;
    bool usable = false;  // a height and width factor that measure anything
    double k = 0.0, w = 0.0, shear = 0.0, tracking = 1.0;
};
TextLineBox measureCodePoints(const MeasuringStyle& style, std::u32string_view chars);

// The box of ink spanning x0..x1 and y0..y1 in font units (x before the width factor),
// scaled to the style and read in the frame of its mirrors: the last step of every
// measure, in one place so that each gives the same bits.
inline void scaleInkIntoBox(TextLineBox& box, const MeasuringStyle& m, double x0, double x1, double y0, double y1)
{
    box.xMin = m.k * m.w * x0;
    box.xMax = m.k * m.w * x1;
    box.yMin = m.k * y0;
    box.yMax = m.k * y1;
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
}

}  // namespace qvsim
