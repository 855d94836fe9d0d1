// Laying out paragraph text: lines, word wrap, line pitch and the size of the result.
//
// Lines are placed in a frame whose top-left corner is the origin, x to the right, y up
// (so baselines lie below 0). Each line is as high as the tallest height in it (its
// pieces' \H, a stack's own height); the first baseline lies that height below the
// top, so the frame's top is the cap height of the first line's tallest text. Each
// further baseline lies 5/3 * lineSpacingFactor * its own line's height below the one
// before (5/3 * textHeight * lineSpacingFactor while all heights are the text height).
// A piece aligned to the centre (\A1) or top (\A2) of its line is raised by half or
// all of the difference between the line's height and its own. A paragraph longer
// than a defined width above 0 wraps at its spaces and tabs (not at \~); a word wider
// than the width keeps a line of its own; spaces where a line wraps do not count,
// other spaces do. A tab advances to the paragraph's next tab stop (see mtext_codes.h).
//   actualWidth  the widest line, from its left edge (the start of its pen, or the ink
//                left of it) to the farthest of its ink and its blanks;
//   actualHeight from the top of the first line down to the lowest point of the lines'
//                glyphs, and never less than down to the last baseline.
// Contents that draw nothing at all have no lines and a zero size. Inline codes are
// read as in mtext_codes.h; each piece is measured with its own font, height, width
// factor, oblique angle and tracking. A stack is drawn as its two parts at 0.45 of its
// height, the top part raised by 0.55 of the height (so the stack fills the cap
// height): a/b each part centred on the wider one, a^b (a tolerance) both starting at
// the left, a#b the two parts side by side.
//
// Error contract: never fails; a text height that is not a finite number above 0 gives
// an empty layout; the line spacing factor is held within [0.25, 4], the width factor
// must be above 0 (else 1); a defined width that is not finite counts as 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hostsim/geometry/fonts.h"

namespace qvsim {

// A piece of a line drawn in one format: its start on the line's baseline (x along the
// line, baselineDy up from the baseline), and the font and style it is drawn with.
struct MTextRun {
    std::wstring text;
    double x = 0.0;
    double baselineDy = 0.0;
    const Font* font = nullptr;
    double height = 1.0, widthFactor = 1.0, oblique = 0.0, tracking = 1.0;
    unsigned lines = 0;  // kUnderline, kOverline, kStrike (mtext_codes.h)
};

struct MTextLine {
    std::wstring text;       // what the line shows, a stack written as top/bottom
    double x = 0.0;          // the line's start point for left-aligned lines
    double baselineY = 0.0;  // below 0
    double width = 0.0;      // from the line's left edge to its right edge
    double leftEdge = 0.0;   // the left edge relative to the start point (<= 0)
    int align = -1;          // its paragraph's \pq alignment, -1 for none (see mtext_codes.h)
    std::vector<MTextRun> runs;
};

struct MTextLayout {
    double actualWidth = 0.0;
    double actualHeight = 0.0;
    std::vector<MTextLine> lines;
};

// `font` is the paragraph's own font; fonts the contents name (\f) are looked for
// beside `drawingFolder` first (see findFontFace).
MTextLayout layoutMText(const FontSpec& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique = 0.0);
MTextLayout layoutMText(const Font& font, std::wstring_view contents, double textHeight,
                        double definedWidth, double lineSpacingFactor, double widthFactor,
                        double oblique = 0.0, std::string_view drawingFolder = {});

// The size alone, exactly as layoutMText gives it, without making the lines: for
// callers that ask how big a paragraph is, again and again.
struct MTextSize {
    double actualWidth = 0.0;
    double actualHeight = 0.0;
};
MTextSize measureMText(const Font& font, std::wstring_view contents, double textHeight,
                       double definedWidth, double lineSpacingFactor, double widthFactor,
                       double oblique = 0.0, std::string_view drawingFolder = {});

// The line's start point x when its lines are aligned left (column 0), centred (1) or
// right (2) within a frame of the given width; a paragraph's own alignment (\pq) takes
// the place of the column.
double alignedLineX(const MTextLine& line, double frameWidth, int column);

}  // namespace qvsim
