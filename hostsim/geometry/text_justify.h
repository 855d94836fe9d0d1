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

#include <string_view>

#include "hostsim/geometry/text_measure.h"

namespace qvsim {

struct Offset2d {
    double x = 0.0, y = 0.0;
};
struct Point2d {
    double x = 0.0, y = 0.0;
};

Offset2d justificationOffset(const TextLineBox& box, double height, int horzMode, int vertMode);
// The x of the end of the baseline that the text runs to (negative for backward text).
inline double spanFarEnd(const TextLineBox& box) { return box.mirroredX ? box.xMin : box.xMax; }
inline bool isSpanJustification(int horzMode) { return horzMode == 3 || horzMode == 5; }

// alignment = start + R(rotation) * offset, and back.
Point2d alignmentFromStart(Point2d start, Offset2d offset, double rotation);
Point2d startFromAlignment(Point2d alignment, Offset2d offset, double rotation);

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
SpanFit fitBetween(const FontSpec& font, std::wstring_view text, const TextLineStyle& current,
                   double currentRotation, int horzMode, Point2d start, Point2d alignment);

}  // namespace qvsim
