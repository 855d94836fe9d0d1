// Justification geometry of single-line text: where each justification pins the text,
// and how aligned and fit text span between their two points.
//
// All points and offsets are in the text's own 2D frame (its entity system's x and y);
// offsets are before rotation, relative to the start point (the group 10 point of
// left/baseline text). Horizontal modes: 0 left, 1 center, 2 right, 3 aligned,
// 4 middle, 5 fit; vertical modes: 0 baseline, 1 bottom, 2 middle, 3 top. Left/right
// and bottom/top are read in the text's reading frame, so for backward or upside-down
// text (see text_measure.h) they are mirrored with it:
//   left    the start point (offset 0);
//   center  the middle of the box's width, (xMin + xMax) / 2;
//   right   the box's far side in the reading direction: xMax, or xMin when backward;
//   middle  (4) the centre of the glyph box, whatever the vertical mode;
//   baseline 0; bottom the lowest point of the glyphs present (yMin, or yMax when
//   upside down); middle half the height above the baseline; top the height above it
//   ("above" is -y when upside down);
//   aligned and fit: the far end of the baseline, the end the text runs to: (xMax, 0),
//   or (xMin, 0) when backward, whatever the vertical mode. The host's text box answers
//   that end as its second corner's x (see qvedTextBox), which is the point a module
//   derives for the alignment point, so switching to aligned or fit keeps the size.
//
// Error contract: never fails; modes out of range answer the offset of left/baseline;
// fitBetween answers the current size and rotation (spanned false) when nothing spans.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hostsim/geometry/text_measure.h"

namespace qvsim {

struct Offset2d {
    double x = 0.0, y = 0.0;
};
struct Point2d {
    double x = 0.0, y = 0.0;
};

// The x of the end of the baseline that the text runs to (negative for backward text).
inline double spanFarEnd(const TextLineBox& box) { return box.mirroredX ? box.xMin : box.xMax; }
inline bool isSpanJustification(int horzMode) { return horzMode == 3 || horzMode == 5; }

// Inline: a text is settled on every close that moves its points.
inline Offset2d justificationOffset(const TextLineBox& box, double height, int horzMode, int vertMode)
{
    if (isSpanJustification(horzMode))
        return {spanFarEnd(box), 0.0};
    if (horzMode == 4)
        return {(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
    if (horzMode < 0 || horzMode > 2 || vertMode < 0 || vertMode > 3)
        return {};
    Offset2d off;
    if (horzMode == 1)
        off.x = (box.xMin + box.xMax) / 2.0;
    else if (horzMode == 2)
        off.x = box.mirroredX ? box.xMin : box.xMax;
    const double up = box.mirroredY ? -1.0 : 1.0;
    if (vertMode == 1)
        off.y = box.mirroredY ? box.yMax : box.yMin;
    else if (vertMode == 2)
        off.y = up * height / 2.0;
    else if (vertMode == 3)
        off.y = up * height;
    return off;
}

namespace detail {
// The cosine and sine of the angle asked for last, by its bits: a text is settled more
// than once in a command at one rotation, and the library's sine sets and restores the
// rounding mode on every call. Texts are settled on one thread at a time (a load on
// several threads settles under its lock).
struct KeptTurn {
    std::uint64_t bits = 0;  // +0.0
    double c = 1.0, s = 0.0;
};
extern KeptTurn g_lastTurn;
[[gnu::noinline]] void keepTurn(double angle);

inline Offset2d rotated(Offset2d v, double angle)
{
    std::uint64_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if (bits != g_lastTurn.bits) [[unlikely]]
        keepTurn(angle);
    const double c = g_lastTurn.c, s = g_lastTurn.s;
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
}  // namespace detail

// alignment = start + R(rotation) * offset, and back.
inline Point2d alignmentFromStart(Point2d start, Offset2d offset, double rotation)
{
    const Offset2d r = detail::rotated(offset, rotation);
    return {start.x + r.x, start.y + r.y};
}
inline Point2d startFromAlignment(Point2d alignment, Offset2d offset, double rotation)
{
    const Offset2d r = detail::rotated(offset, rotation);
    return {alignment.x - r.x, alignment.y - r.y};
}

// Aligned (3) and fit (5) text spans from its start point to its alignment point: the
// rotation turns the reading direction onto that span; aligned scales the height (the
// width factor stays), fit the width factor (the height stays), until the box's far
// end (spanFarEnd) lies on the alignment point. Backward text reads along -x of its
// frame, so its rotation is the span's direction turned by pi: mirrored in place, its
// glyphs upright, never turned upside down. A fit text that already reaches its span,
// or for which no width factor is found that does, keeps its width factor. The text itself is measured because with an
// oblique angle the box does not grow in proportion to the width factor; fit solves for
// it. Any other horizontal mode, coincident points or a text of no extent answer the
// current values with spanned false. Rotation is in [0, 2 pi).
struct SpanFit {
    double height = 0.0;
    double widthFactor = 0.0;
    double rotation = 0.0;
    bool spanned = false;
};
SpanFit fitBetween(const Font& font, std::wstring_view text, const TextLineStyle& current,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment);
// The same for a line whose box at `current` is known already (a record's memo).
SpanFit fitBetween(const Font& font, std::wstring_view text, const TextLineStyle& current, const TextLineBox& box,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment);
SpanFit fitBetween(const FontSpec& font, std::wstring_view text, const TextLineStyle& current,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment);

}  // namespace qvsim
