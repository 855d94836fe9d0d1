// Placing glyph outlines: the same pen advance, scale, width factor, slant and mirrors
// as the host's text measure, applied to the outlines instead of the ink boxes.
#include "hostsim/render/text_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "hostsim/geometry/text_codes.h"
#include "hostsim/render/scene.h"

namespace qvsim {
namespace {

// The measure holds the slant within these bounds; drawing must slant the same.
constexpr double kMaxOblique = 85.0 * std::numbers::pi / 180.0;

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

void appendLineGlyphs(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                      const PlanAffine& frameToPlan, std::vector<PathCommand>& out)
{
    if (!usable(style.height) || !usable(style.widthFactor) || chars.empty())
        return;
    const double oblique = std::isfinite(style.oblique) ? std::clamp(style.oblique, -kMaxOblique, kMaxOblique) : 0.0;
    const double k = style.height / font.capHeight();
    const double w = style.widthFactor;
    const double slant = std::tan(oblique);
    const double sx = style.mirrorX ? -1.0 : 1.0;
    const double sy = style.mirrorY ? -1.0 : 1.0;
    const double tracking = usable(style.tracking) ? style.tracking : 1.0;
    double pen = 0.0;  // font units
    for (char32_t c : chars) {
        const std::vector<PathCommand>& outline = font.outline(c);
        if (!outline.empty()) {
            // Font units to the frame: x' = k*w*(pen + x) + k*tan(oblique)*y, y' = k*y,
            // then the mirrors reflect the whole line about the start point.
            const PlanAffine glyphToFrame{sx * k * w, 0.0, sx * k * slant, sy * k, sx * k * w * pen, 0.0};
            appendMapped(outline, frameToPlan.after(glyphToFrame), out);
        }
        pen += font.glyph(c).advance * tracking;
    }
}

void appendParagraphGlyphs(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan,
                           std::vector<PathCommand>& out)
{
    std::u32string chars;
    for (const MTextLine& line : layout.lines) {
        const double lineX = alignedLineX(line, boxWidth, column);
        for (const MTextRun& run : line.runs) {
            if (!run.font)
                continue;
            chars.clear();
            appendCodePoints(run.text, chars);
            TextLineStyle runStyle{run.height, run.widthFactor, run.oblique, false, false};
            runStyle.tracking = run.tracking;
            const PlanAffine runToFrame{1.0, 0.0, 0.0, 1.0, lineX + run.x, line.baselineY + run.baselineDy};
            appendLineGlyphs(*run.font, chars, runStyle, frameToPlan.after(runToFrame), out);
        }
    }
}

}  // namespace qvsim
