// Fonts through FreeType: a face's glyph outlines and metrics, cached as they are asked
// for; a missing character taken from the stand-in font. The search is font_registry.cpp.
#include "hostsim/geometry/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostsim/faults/faults.h"
#include "hostsim/geometry/font_face.h"
#include "hostsim/geometry/font_files.h"

namespace qvsim {

namespace {

// The built-in metric, used only when not even DejaVu Sans can be read: every
// character is a box of 0.5 em on an advance of 0.6 em; blanks have no ink.
constexpr double kBuiltInEm = 1000.0, kBuiltInCap = 700.0, kBuiltInAdvance = 600.0;

// These characters get no box in the built-in metric, and when a face lacks one it is not looked
// for in the substitute font.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// Outlines are decomposed with every coordinate doubled (FreeType's shift of 1), so the
// implied on-curve point between two off-curve points, which FreeType works out in
// integers, is exact; the sink halves them again. A contour of a single point (an
// anchor some fonts keep in their glyphs) draws nothing and is left out.
struct OutlineSink {
    std::vector<PathCommand>* out;
    const FT_Outline* outline;
    // Index of the contour being read; -1 so that the first moveTo brings it to 0.
    int contour = -1;
    bool open = false;
    bool skipping = false;
    // FreeType announces no end of a contour, so each moveTo closes the one before it and
    // decompose closes the last. Without an open contour this adds nothing, which covers the first
    // moveTo and skipped contours.
    void close()
    {
        if (open)
            out->push_back({PathCommand::Kind::Close});
        open = false;
    }
};

constexpr int kOutlineShift = 1;
// Halving a whole number is exact in a double: a doubled coordinate of 25 becomes 12.5.
double unshifted(FT_Pos v) { return static_cast<double>(v) / (1 << kOutlineShift); }

// Like the other three callbacks, it returns 0 to let FreeType go on; any other value would stop
// the decomposition.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->close();
    ++sink->contour;
    const short* ends = sink->outline->contours;
    // FreeType's contours array holds the index of each contour's last point. With ends {3, 4},
    // contour 1 starts at 3 + 1 = 4 and ends at 4, so it is a single point and is skipped.
    const int first = sink->contour == 0 ? 0 : ends[sink->contour - 1] + 1;
    sink->skipping = ends[sink->contour] == first;
    if (sink->skipping)
        return 0;
    PathCommand c{PathCommand::Kind::MoveTo};
    c.x = unshifted(to->x);
    c.y = unshifted(to->y);
    sink->out->push_back(c);
    sink->open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    // FreeType closes even a single-point contour with a line back to its start; that line must be
    // dropped, since no MoveTo was written for it.
    if (sink->skipping)
        return 0;
    PathCommand c{PathCommand::Kind::LineTo};
    c.x = unshifted(to->x);
    c.y = unshifted(to->y);
    sink->out->push_back(c);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    if (sink->skipping)
        return 0;
    PathCommand c{PathCommand::Kind::QuadTo};
    c.x1 = unshifted(control->x);
    c.y1 = unshifted(control->y);
    c.x = unshifted(to->x);
    c.y = unshifted(to->y);
    sink->out->push_back(c);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    if (sink->skipping)
        return 0;
    PathCommand c{PathCommand::Kind::CubicTo};
    c.x1 = unshifted(c1->x);
    c.y1 = unshifted(c1->y);
    c.x2 = unshifted(c2->x);
    c.y2 = unshifted(c2->y);
    c.x = unshifted(to->x);
    c.y = unshifted(to->y);
    sink->out->push_back(c);
    return 0;
}

std::vector<PathCommand> decompose(FT_Outline& outline)
{
    std::vector<PathCommand> out;
    OutlineSink sink{&out, &outline};
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    funcs.shift = kOutlineShift;
    // A failure may come after some commands were written, so the partial path is thrown away and
    // the glyph counts as having no ink.
    if (FT_Outline_Decompose(&outline, &funcs, &sink) != 0)
        out.clear();
    else
        sink.close();
    return out;
}

std::vector<PathCommand> boxOutline(double x0, double y0, double x1, double y1)
{
    auto at = [](PathCommand::Kind k, double x, double y) {
        PathCommand c{k};
        c.x = x;
        c.y = y;
        return c;
    };
    using K = PathCommand::Kind;
    return {at(K::MoveTo, x0, y0), at(K::LineTo, x1, y0), at(K::LineTo, x1, y1),
            at(K::LineTo, x0, y1), at(K::LineTo, x0, y0), PathCommand{K::Close}};
}

// Gives the shear tables an exact key: two shears share a table only when their bits are the same,
// with no tolerance.
std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

struct Font::Impl {
    struct Glyph {
        GlyphMetrics metrics;
        std::vector<PathCommand> outline;
    };
    // Sheared x extents for one shear value: characters below 256 by index, valid where haveLatin
    // is set, the rest in a map.
    struct ShearTable {
        std::array<Extent, 256> latin{};
        std::array<bool, 256> haveLatin{};
        std::unordered_map<char32_t, Extent> other;
    };

    FT_Face face = nullptr;  // null for the built-in metric
    std::string file;
    std::string family;  // ASCII lower case
    bool bold = false, italic = false;
    double unitsPerEm = kBuiltInEm;
    double capHeight = kBuiltInCap;
    // Set by openFontFace when the face has no Unicode charmap but has a Microsoft symbol one;
    // charIndex then tries a second code.
    bool symbolCharmap = false;

    // Owns the cached glyphs. An unordered_map keeps its elements in place when it grows and
    // nothing is erased here, so latin, Font::m_latin and the references handed out may point into
    // it.
    std::unordered_map<char32_t, Glyph> glyphs;
    std::array<const Glyph*, 256> latin{};
    std::unordered_map<std::uint64_t, ShearTable> shears;
    std::uint64_t lastShearKey = 0;
    ShearTable* lastShear = nullptr;

    // Also releases the face when openFontFace gives up after handing it over. FreeType frees a
    // library's faces along with the library, so a Font has to go first.
    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
    }

    // Answers 0 for a character the face lacks. In a symbol font 'A' (0x41) is tried again as
    // 0xF041.
    FT_UInt charIndex(char32_t c) const
    {
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Symbol fonts place their characters at U+F000 and up.
        if (index == 0 && symbolCharmap && c < 0x100)
            index = FT_Get_Char_Index(face, 0xF000 + c);
        return index;
    }

    // A character the font lacks is taken from the substitute font, at the same em size,
    // before the font's own missing-glyph box is used.
    bool substituted(char32_t c, Glyph& g) const
    {
        const Font* sub = substituteFont();
        // The substitute may be absent, this very font (which would ask itself without end), the
        // built-in metric, or lack the character too. As its index is checked here, its own
        // glyph() call does not go looking for a substitute in turn.
        if (!sub || sub->m_impl.get() == this || !sub->m_impl->face || sub->m_impl->charIndex(c) == 0)
            return false;
        const Glyph& from = sub->m_impl->glyph(c);
        // Brings the substitute's units to this font's em: with 1000 here and 2048 there, k is
        // 0.48828125 and an advance of 1024 becomes 500.
        const double k = unitsPerEm / sub->unitsPerEm();
        // Only the advance and the outline are filled in; glyph() measures the ink box from the
        // scaled outline afterwards.
        g.metrics.advance = k * from.metrics.advance;
        g.outline = from.outline;
        if (k != 1.0)
            for (PathCommand& p : g.outline) {
                p.x1 *= k;
                p.y1 *= k;
                p.x2 *= k;
                p.y2 *= k;
                p.x *= k;
                p.y *= k;
            }
        return true;
    }

    Glyph loadFromFace(char32_t c) const
    {
        Glyph g;
        // Without scaling, FreeType gives the outline and the metrics in font units, so no
        // character size has to be set on the face.
        const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                               FT_LOAD_IGNORE_TRANSFORM;
        FT_UInt index = charIndex(c);
        if (index == 0 && !isBlank(c) && c >= 0x20 && substituted(c, g))
            return g;
        // A glyph that fails to load is replaced by glyph 0. When index is already 0 the second
        // attempt is left out, as it would repeat the first.
        if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0))
            return g;  // not even .notdef loads: a glyph of nothing
        // The slot belongs to the face and is overwritten by the next load, so everything needed
        // is copied out of it now.
        const FT_GlyphSlot slot = face->glyph;
        g.metrics.advance = static_cast<double>(slot->metrics.horiAdvance);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0)
            g.outline = decompose(slot->outline);
        return g;
    }

    // The box runs from 50 to 550 on an advance of 600, leaving 50 units free on each side.
    Glyph loadBuiltIn(char32_t c) const
    {
        Glyph g;
        g.metrics.advance = kBuiltInAdvance;
        if (!isBlank(c))
            g.outline = boxOutline(50.0, 0.0, 550.0, kBuiltInCap);
        return g;
    }

    // Looks in the array, then in the map, and loads the glyph only when both miss. A glyph that
    // could not be loaded is kept as well, so it is not tried again.
    const Glyph& glyph(char32_t c)
    {
        if (c < 256 && latin[c])
            return *latin[c];
        auto found = glyphs.find(c);
        if (found == glyphs.end()) {
            Glyph g = face ? loadFromFace(c) : loadBuiltIn(c);
            // The weights (1, 0) measure along x and (0, 1) along y. An empty outline leaves
            // hasInk false and the box at zero.
            const Extent x = outlineExtent(g.outline, 1.0, 0.0);
            const Extent y = outlineExtent(g.outline, 0.0, 1.0);
            if (!x.empty) {
                g.metrics.hasInk = true;
                g.metrics.xMin = x.min;
                g.metrics.xMax = x.max;
                g.metrics.yMin = y.min;
                g.metrics.yMax = y.max;
            }
            found = glyphs.emplace(c, std::move(g)).first;
        }
        if (c < 256)
            latin[c] = &found->second;
        return found->second;
    }

    // Text tends to ask for one shear many times in a row, so the last table is remembered and the
    // map is searched only when the shear changes. Its address stays good as the map grows.
    ShearTable& shearTable(double shear)
    {
        const std::uint64_t key = bitsOf(shear);
        if (!lastShear || key != lastShearKey) {
            lastShear = &shears[key];
            lastShearKey = key;
        }
        return *lastShear;
    }

    Extent shearedXExtent(char32_t c, double shear)
    {
        const Glyph& g = glyph(c);
        if (!g.metrics.hasInk)
            return {};
        // Upright text needs no table: the ink box already holds the answer. Negative zero
        // compares equal and takes this way too.
        if (shear == 0.0) {
            Extent e;
            e.include(g.metrics.xMin);
            e.include(g.metrics.xMax);
            return e;
        }
        ShearTable& table = shearTable(shear);
        if (c < 256) {
            if (!table.haveLatin[c]) {
                table.latin[c] = outlineExtent(g.outline, 1.0, shear);
                table.haveLatin[c] = true;
            }
            return table.latin[c];
        }
        auto found = table.other.find(c);
        if (found == table.other.end())
            found = table.other.emplace(c, outlineExtent(g.outline, 1.0, shear)).first;
        return found->second;
    }
};

// m_impl is declared before m_capHeight, so it is set when the cap height is read through it. The
// value is copied once, so impl must have its final cap height by now.
Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)), m_capHeight(m_impl->capHeight) {}
Font::~Font() = default;
const std::string& Font::file() const { return m_impl->file; }
bool Font::isBuiltIn() const { return m_impl->face == nullptr; }
const std::string& Font::family() const { return m_impl->family; }
bool Font::isBold() const { return m_impl->bold; }
bool Font::isItalic() const { return m_impl->italic; }
double Font::unitsPerEm() const { return m_impl->unitsPerEm; }
// The slow way of glyph(): it notes the address of the metrics in m_latin, so the next call for
// the same character below 256 is answered inline.
const GlyphMetrics& Font::glyphLookedUp(char32_t c) const
{
    const GlyphMetrics& g = m_impl->glyph(c).metrics;
    if (c < m_latin.size())
        m_latin[c] = &g;
    return g;
}
Extent Font::shearedXExtent(char32_t c, double shear) const { return m_impl->shearedXExtent(c, shear); }
const std::vector<PathCommand>& Font::outline(char32_t c) const { return m_impl->glyph(c).outline; }

// Replaces what out held with a copy, which the caller may change without touching the cache.
void glyphOutline(const Font& font, char32_t c, std::vector<PathCommand>& out) { out = font.outline(c); }

namespace {

// Why FreeType could not open a face from `path`, in words.
FontTrouble faceTrouble(FT_Error e, const std::string& path)
{
    // The flag beside each reason says whether the cause may pass, in the sense of passingError.
    switch (e) {
    case FT_Err_Cannot_Open_Resource: {
        // FreeType keeps the reason to itself: the system tells it again.
        errno = 0;
        // If the file opens now, whatever stopped FreeType has already gone, so the trouble counts
        // as passing.
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return {"the file could not be opened", true};
        }
        const std::error_code ec(errno, std::generic_category());
        return {ec.message(), passingError(ec)};
    }
    case FT_Err_Unknown_File_Format: return {"not a font file FreeType can read", false};
    case FT_Err_Invalid_File_Format: return {"the font file is damaged", false};
    case FT_Err_Out_Of_Memory: return {"out of memory", true};
    default: return {"FreeType error " + std::to_string(e), false};
    }
}

// The cap height in font units: the OS/2 table's, else the top of "H", else a share of
// the ascender or the em.
double capHeightOf(Font::Impl& impl)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl.face, FT_SFNT_OS2));
    // The cap height field exists from version 2 of the table on, and FreeType marks a missing
    // table with version 0xFFFF.
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0)
        return os2->sCapHeight;
    // The index is checked first so that the height is never taken from the substitute font's "H".
    if (impl.charIndex(U'H') != 0) {
        const GlyphMetrics& h = impl.glyph(U'H').metrics;
        if (h.hasInk && h.yMax > 0.0)
            return h.yMax;
    }
    if (impl.face->ascender > 0)
        return 0.7 * impl.face->ascender;
    return 0.7 * impl.unitsPerEm;
}

}  // namespace

// Errors outside this list, such as a missing file or a refused permission, count as lasting.
bool passingError(std::error_code ec)
{
    return ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system ||
           ec == std::errc::not_enough_memory || ec == std::errc::io_error ||
           ec == std::errc::resource_unavailable_try_again || ec == std::errc::interrupted;
}

// Answers null with trouble filled in on failure; on success trouble is left as it was. Only the
// first face of a file is opened (index 0).
std::unique_ptr<Font> openFontFace(FT_Library library, const std::string& path, FontTrouble& trouble)
{
    FT_Face face = nullptr;
    if (faultHit(Fault::FontOpen)) {
        trouble = {"the file could not be opened", false};  // as a file the user may not read
        return nullptr;
    }
    if (const FT_Error e = FT_New_Face(library, path.c_str(), 0, &face); e != 0) {
        trouble = faceTrouble(e, path);
        return nullptr;
    }
    auto impl = std::make_unique<Font::Impl>();
    impl->face = face;  // owned from here on
    impl->file = path;
    if (!FT_IS_SCALABLE(face)) {
        trouble = {"a bitmap font, not an outline font", false};
        return nullptr;
    }
    // The em size is a divisor when glyphs are scaled from one font to another, so zero is refused
    // here.
    if (face->units_per_EM == 0) {
        trouble = {"the font file is damaged (no em size)", false};
        return nullptr;
    }
    // The symbol charmap is tried only when there is no Unicode one.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
        impl->symbolCharmap = true;
    impl->unitsPerEm = face->units_per_EM;
    // Has to come after the charmap and the em size are set: capHeightOf may look up and load "H",
    // and may fall back on a share of the em.
    impl->capHeight = capHeightOf(*impl);
    impl->family = asciiLower(face->family_name ? face->family_name : "");
    impl->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    impl->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return std::make_unique<Font>(std::move(impl));
}

// A default Impl is the built-in metric: no face, an empty file name, an em of 1000 and a cap
// height of 700.
std::unique_ptr<Font> makeBuiltInFont() { return std::make_unique<Font>(std::make_unique<Font::Impl>()); }

}  // namespace qvsim
