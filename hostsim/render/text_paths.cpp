// Placing glyph outlines: the same pen advance, scale, width factor, slant and mirrors
// as the host's text measure, applied to the outlines instead of the ink boxes.
#include "hostsim/render/text_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "hostsim/geometry/mtext_codes.h"
#include "hostsim/geometry/text_codes.h"
#include "hostsim/render/scene.h"

namespace qvsim {
namespace {

// The measure holds the slant within these bounds; drawing must slant the same.
constexpr double kMaxOblique = 85.0 * std::numbers::pi / 180.0;

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

// How a line of a style lies in its frame: font units times `scale` (k, with the width
// factor w and the mirrors) along x, `slant` of y added to x, the pen's advance per
// character times `tracking`.
struct LineFrame {
    double k, w, slant, sx, sy, tracking;
    LineFrame(const Font& font, const TextLineStyle& style)
        : k(style.height / font.capHeight()), w(style.widthFactor),
          slant(std::tan(std::isfinite(style.oblique) ? std::clamp(style.oblique, -kMaxOblique, kMaxOblique) : 0.0)),
          sx(style.mirrorX ? -1.0 : 1.0), sy(style.mirrorY ? -1.0 : 1.0),
          tracking(usable(style.tracking) ? style.tracking : 1.0)
    {
    }
};

// Where each line is drawn, in text heights above the baseline.
constexpr double kUnderlineAt = -0.2, kOverlineAt = 1.2, kStrikeAt = 0.5;
static_assert(kTextUnderline == kUnderline && kTextOverline == kOverline,
              "single-line and paragraph text name their lines alike");

// The runs of a paragraph line placed as appendParagraphGlyphs places them.
template <typename Each>
void forEachRun(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan, Each each)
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
            each(run, chars, runStyle, frameToPlan.after(runToFrame));
        }
    }
}

}  // namespace

void appendLineGlyphs(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                      const PlanAffine& frameToPlan, std::vector<GlyphUse>& out)
{
    if (!usable(style.height) || !usable(style.widthFactor) || chars.empty())
        return;
    const auto [k, w, slant, sx, sy, tracking] = LineFrame(font, style);
    double pen = 0.0;  // font units
    bool first = true;
    for (char32_t c : chars) {
        const std::vector<PathCommand>& outline = font.outline(c);
        if (!outline.empty()) {
            // Font units to the frame: x' = k*w*(pen + x) + k*tan(oblique)*y, y' = k*y,
            // then the mirrors reflect the whole line about the start point.
            const PlanAffine glyphToFrame{sx * k * w, 0.0, sx * k * slant, sy * k, sx * k * w * pen, 0.0};
            out.push_back(GlyphUse{&outline, frameToPlan.after(glyphToFrame), pen, first});
            first = false;
        }
        pen += font.glyph(c).advance * tracking;
    }
}

void appendLineGlyphs(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                      const PlanAffine& frameToPlan, std::vector<PathCommand>& out)
{
    std::vector<GlyphUse> uses;
    appendLineGlyphs(font, chars, style, frameToPlan, uses);
    for (const GlyphUse& g : uses)
        appendMapped(*g.outline, g.place, out);
}

void appendLineMarks(const Font& font, std::u32string_view chars, const TextLineStyle& style,
                     const std::vector<DrawnLineSpan>& lines, const PlanAffine& frameToPlan,
                     std::vector<PathCommand>& out)
{
    if (lines.empty() || !usable(style.height) || !usable(style.widthFactor) || chars.empty())
        return;
    const LineFrame f(font, style);
    const double k = f.k, w = f.w, sx = f.sx, sy = f.sy, tracking = f.tracking;
    // The pen before each character and after the last, in font units.
    std::vector<double> pens(chars.size() + 1, 0.0);
    for (std::size_t i = 0; i < chars.size(); ++i)
        pens[i + 1] = pens[i] + font.glyph(chars[i]).advance * tracking;
    for (const DrawnLineSpan& span : lines) {
        const std::size_t first = std::min(span.first, chars.size()), end = std::min(span.end, chars.size());
        if (first >= end)
            continue;
        const double x0 = sx * k * w * pens[first], x1 = sx * k * w * pens[end];
        for (const auto& [mask, at] : {std::pair{kUnderline, kUnderlineAt}, std::pair{kOverline, kOverlineAt},
                                       std::pair{kStrike, kStrikeAt}}) {
            if ((span.line & mask) == 0)
                continue;
            const double y = sy * at * style.height;
            moveTo(out, frameToPlan.apply(x0, y));
            lineTo(out, frameToPlan.apply(x1, y));
        }
    }
}

void appendParagraphGlyphs(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan,
                           std::vector<GlyphUse>& out)
{
    forEachRun(layout, boxWidth, column, frameToPlan,
               [&](const MTextRun& run, const std::u32string& chars, const TextLineStyle& style, const PlanAffine& place) {
                   appendLineGlyphs(*run.font, chars, style, place, out);
               });
}

void appendParagraphMarks(const MTextLayout& layout, double boxWidth, int column, const PlanAffine& frameToPlan,
                          std::vector<PathCommand>& out)
{
    std::vector<DrawnLineSpan> whole(1);
    forEachRun(layout, boxWidth, column, frameToPlan,
               [&](const MTextRun& run, const std::u32string& chars, const TextLineStyle& style, const PlanAffine& place) {
                   if (run.lines == 0)
                       return;
                   whole[0] = {0, chars.size(), run.lines};
                   appendLineMarks(*run.font, chars, style, whole, place, out);
               });
}

}  // namespace qvsim
