// Reference text boxes straight from FreeType, for checking the host's measurements.
#include "font_reference.h"

#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace qvsim::test {

// Opens a font once and measures text from its raw outlines, giving a box that owes nothing to the
// host's own code. Measuring adds up glyph boxes and advances in font units, then scales them by
// text height over cap height. The measuring methods need the face opened here, and they share its
// single glyph slot, so each load replaces the glyph before it.
FontReference::FontReference(const char* file)
{
    if (FT_Init_FreeType(&m_library) != 0)
        return;
    if (FT_New_Face(m_library, file, 0, &m_face) != 0)
        m_face = nullptr;
    else
        // One pixel per font unit, so transformed outlines come out in 26.6 font units.
        FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(m_face->units_per_EM) * 64, 72, 72);
}

// The face goes first: FT_Done_FreeType also destroys the faces still open, and releasing one
// after that would touch freed memory.
FontReference::~FontReference()
{
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

// The result is in font units. The OS/2 table has a cap height only from version 2 on, and
// FreeType uses 0xFFFF for a missing table; otherwise the top of an unscaled 'H' serves.
double FontReference::capHeight() const
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0)
        return os2->sCapHeight;
    FT_Load_Char(m_face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    FT_BBox bbox;
    FT_Outline_Get_BBox(&m_face->glyph->outline, &bbox);
    return static_cast<double>(bbox.yMax);
}

bool FontReference::hasGlyph(char32_t c) const { return FT_Get_Char_Index(m_face, c) != 0; }

namespace {

// The box of the outline's ink: each contour's own box, a contour of a single point (an
// anchor, not ink) left out. Nothing for an outline without such ink.
bool inkBox(const FT_Outline& outline, FT_BBox& box)
{
    bool any = false;
    short first = 0;
    for (short n = 0; n < outline.n_contours; ++n) {
        const short last = outline.contours[n];
        // With contour ends 3, 4 and 9, points 0 to 3 and 5 to 9 are measured, while point 4 alone
        // is skipped.
        if (last > first) {
            // The end index counts from the contour's own first point: 5 to 9 becomes 4, with 5
            // points. The temporary outline borrows the points and tags, and also this variable's
            // address, so it must not outlive the loop pass.
            const short end = static_cast<short>(last - first);
            FT_Outline one{};
            one.n_contours = 1;
            one.n_points = static_cast<short>(end + 1);
            one.points = outline.points + first;
            one.tags = outline.tags + first;
            one.contours = const_cast<short*>(&end);
            one.flags = outline.flags;
            FT_BBox b;
            FT_Outline_Get_BBox(&one, &b);
            if (!any)
                box = b;
            box.xMin = std::min(box.xMin, b.xMin);
            box.yMin = std::min(box.yMin, b.yMin);
            box.xMax = std::max(box.xMax, b.xMax);
            box.yMax = std::max(box.yMax, b.yMax);
            any = true;
        }
        first = static_cast<short>(last + 1);
    }
    return any;
}

}  // namespace

ReferenceBox FontReference::box(std::u32string_view text, double height, double widthFactor,
                                double oblique, bool mirrorX, bool mirrorY) const
{
    const double k = height / capHeight();
    // The x values are multiplied by widthFactor at the end, so the slant is divided by it here;
    // the lean then stays tan(oblique) times the height at any width factor, which must not be
    // zero.
    const double shear = std::tan(oblique) / widthFactor;
    FT_Matrix matrix{0x10000, static_cast<FT_Fixed>(std::lround(shear * 65536.0)), 0, 0x10000};
    double pen = 0.0;
    bool any = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The first box is taken as it is. Merging it with the initial zeros would pull the left edge
    // of ink starting at 201 back to 0.
    auto include = [&](double xa, double xb, double ya, double yb) {
        if (!any) {
            x0 = xa; x1 = xb; y0 = ya; y1 = yb;
            any = true;
            return;
        }
        x0 = std::min(x0, xa); x1 = std::max(x1, xb);
        y0 = std::min(y0, ya); y1 = std::max(y1, yb);
    };
    for (char32_t c : text) {
        const FT_UInt index = FT_Get_Char_Index(m_face, c);
        FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        const double advance = static_cast<double>(m_face->glyph->metrics.horiAdvance);
        // Loaded at 64 units of 26.6 per font unit: the implied points between two
        // off-curve points are then exact, as they are in the font.
        FT_Load_Glyph(m_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_BBox exact;
        // A glyph without ink, such as a space, still widens the box along the baseline: an
        // advance of 600 at pen 1000 adds x from 1000 to 1600 at y 0.
        if (!inkBox(m_face->glyph->outline, exact)) {
            if (advance > 0)
                include(pen, pen + advance, 0.0, 0.0);
        } else {
            double sx0 = exact.xMin / 64.0, sx1 = exact.xMax / 64.0;
            if (shear != 0.0) {
                // The transform stays on the face until it is reset, so without the reset below
                // the next glyph's upright box would be slanted too. Only x is taken from the
                // slanted outline, since the shear leaves y unchanged.
                FT_Set_Transform(m_face, &matrix, nullptr);
                FT_Load_Glyph(m_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
                FT_BBox sheared;
                inkBox(m_face->glyph->outline, sheared);
                FT_Set_Transform(m_face, nullptr, nullptr);
                sx0 = sheared.xMin / 64.0;
                sx1 = sheared.xMax / 64.0;
            }
            include(pen + sx0, pen + sx1, exact.yMin / 64.0, exact.yMax / 64.0);
        }
        pen += advance;
    }
    ReferenceBox box;
    box.advance = k * widthFactor * pen;
    if (!any)
        return box;
    box.xMin = k * widthFactor * x0;
    box.xMax = k * widthFactor * x1;
    box.yMin = k * y0;
    box.yMax = k * y1;
    // Mirroring negates both edges and swaps them to keep the minimum first: 2 to 5 becomes -5 to
    // -2. The advance keeps its sign.
    if (mirrorX)
        box = {-box.xMax, box.yMin, -box.xMin, box.yMax, box.advance};
    if (mirrorY)
        box = {box.xMin, -box.yMax, box.xMax, -box.yMin, box.advance};
    return box;
}

}  // namespace qvsim::test
