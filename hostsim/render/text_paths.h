// Glyph outlines of text for pictures, laid out the way the host measures text
// (hostsim/geometry/text_measure.h, mtext_layout.h), so a drawn text fills the box the
// host reports for it.
//
// Error contract: never fails; a height or width factor that is not a finite number
// above 0 draws nothing, as it measures as nothing.
#pragma once

#include <string_view>
#include <vector>

#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_layout.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/geometry/text_measure.h"
#include "hostsim/render/plan_geometry.h"
#include "hostsim/render/scene.h"

namespace qvsim {

// A line of characters (already decoded) in its own frame: the start point on the
// baseline at the origin, x the reading direction, y up; `frameToPlan` places the frame.
void appendLineGlyphs(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                      const PlanAffine& frameToPlan, std::vector<GlyphUse>& out);
// The same characters as one path of outlines already placed on the plan.
void appendLineGlyphs(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                      const PlanAffine& frameToPlan, std::vector<PathCommand>& out);

// The lines drawn with a line of characters (as appendLineGlyphs places them): each span
// of `lines` (character indices [first, end), `line` a mask of kUnderline, kOverline and
// kStrike) gets a segment from the pen at its first character to the pen after its last,
// 0.2 of the height below the baseline (underline), 1.2 of it above (overline) or at
// half of it (strike-through). Appended to `out` as open MoveTo/LineTo pairs.
void appendLineMarks(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                     const std::vector<DrawnLineSpan>& lines, const PlanAffine& frameToPlan,
                     std::vector<PathCommand>& out);

// A laid-out paragraph in a frame whose top-left corner is the origin (x along the
// reading direction, y up); lines aligned in a box `boxWidth` wide by `column`
// (0 left, 1 centre, 2 right) of the attachment. Each run is drawn in its own font
// and style, as the layout measured it.
void appendParagraphGlyphs(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan,
                           std::vector<GlyphUse>& out);
// The underlines, overlines and strike-through lines of a laid-out paragraph's runs,
// placed as appendParagraphGlyphs places the runs.
void appendParagraphMarks(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan,
                          std::vector<PathCommand>& out);

}  // namespace qvsim
