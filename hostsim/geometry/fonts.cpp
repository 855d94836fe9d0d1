// Loading fonts through FreeType, caching glyph metrics, and the font search.
#include "hostsim/geometry/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "hostsim/base/utf8.h"
#include "hostsim/faults/faults.h"
#include "hostsim/geometry/font_files.h"
#include "hostsim/geometry/text_codes.h"

namespace qvsim {

namespace {
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The built-in metric, used only when not even DejaVu Sans can be read: every
// character is a box of 0.5 em on an advance of 0.6 em; blanks have no ink.
constexpr double kBuiltInEm = 1000.0, kBuiltInCap = 700.0, kBuiltInAdvance = 600.0;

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
    int contour = -1;
    bool open = false;
    bool skipping = false;
    void close()
    {
        if (open)
            out->push_back({PathCommand::Kind::Close});
        open = false;
    }
};

constexpr int kOutlineShift = 1;
double unshifted(FT_Pos v) { return static_cast<double>(v) / (1 << kOutlineShift); }

int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->close();
    ++sink->contour;
    const short* ends = sink->outline->contours;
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

std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The font that stands in for characters a font lacks (DejaVu Sans); null when only
// the built-in metric is left.
const Font* substituteFont();

}  // namespace

struct Font::Impl {
    struct Glyph {
        GlyphMetrics metrics;
        std::vector<PathCommand> outline;
    };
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
    bool symbolCharmap = false;

    std::unordered_map<char32_t, Glyph> glyphs;
    std::array<const Glyph*, 256> latin{};
    std::unordered_map<std::uint64_t, ShearTable> shears;
    std::uint64_t lastShearKey = 0;
    ShearTable* lastShear = nullptr;

    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
    }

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
        if (!sub || sub->m_impl.get() == this || !sub->m_impl->face || sub->m_impl->charIndex(c) == 0)
            return false;
        const Glyph& from = sub->m_impl->glyph(c);
        const double k = unitsPerEm / sub->unitsPerEm();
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
        const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                               FT_LOAD_IGNORE_TRANSFORM;
        FT_UInt index = charIndex(c);
        if (index == 0 && !isBlank(c) && c >= 0x20 && substituted(c, g))
            return g;
        if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0))
            return g;  // not even .notdef loads: a glyph of nothing
        const FT_GlyphSlot slot = face->glyph;
        g.metrics.advance = static_cast<double>(slot->metrics.horiAdvance);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0)
            g.outline = decompose(slot->outline);
        return g;
    }

    Glyph loadBuiltIn(char32_t c) const
    {
        Glyph g;
        g.metrics.advance = kBuiltInAdvance;
        if (!isBlank(c))
            g.outline = boxOutline(50.0, 0.0, 550.0, kBuiltInCap);
        return g;
    }

    const Glyph& glyph(char32_t c)
    {
        if (c < 256 && latin[c])
            return *latin[c];
        auto found = glyphs.find(c);
        if (found == glyphs.end()) {
            Glyph g = face ? loadFromFace(c) : loadBuiltIn(c);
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

Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Font::~Font() = default;
const std::string& Font::file() const { return m_impl->file; }
bool Font::isBuiltIn() const { return m_impl->face == nullptr; }
const std::string& Font::family() const { return m_impl->family; }
bool Font::isBold() const { return m_impl->bold; }
bool Font::isItalic() const { return m_impl->italic; }
double Font::unitsPerEm() const { return m_impl->unitsPerEm; }
double Font::capHeight() const { return m_impl->capHeight; }
const GlyphMetrics& Font::glyph(char32_t c) const { return m_impl->glyph(c).metrics; }
Extent Font::shearedXExtent(char32_t c, double shear) const { return m_impl->shearedXExtent(c, shear); }
const std::vector<PathCommand>& Font::outline(char32_t c) const { return m_impl->glyph(c).outline; }

void glyphOutline(const Font& font, char32_t c, std::vector<PathCommand>& out) { out = font.outline(c); }

namespace {

std::wstring printableName(const std::string& name)
{
    std::wstring wide = fromUtf8(name);
    for (wchar_t& c : wide)
        if (c < 0x20 || c == 0x7f)
            c = L'?';
    return wide;
}

// Why a font file was not used. A cause that may pass (no file descriptor or memory
// left, an I/O error) is never remembered: the next look tries again, and the work
// that measured meanwhile is told (takeFontFailure).
struct FontTrouble {
    std::string reason;    // "": not found
    bool passing = false;
};

bool passingError(std::error_code ec)
{
    return ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system ||
           ec == std::errc::not_enough_memory || ec == std::errc::io_error ||
           ec == std::errc::resource_unavailable_try_again || ec == std::errc::interrupted;
}

// Why FreeType could not open a face from `path`, in words.
FontTrouble faceTrouble(FT_Error e, const std::string& path)
{
    switch (e) {
    case FT_Err_Cannot_Open_Resource: {
        // FreeType keeps the reason to itself: the system tells it again.
        errno = 0;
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

// Everything the font search keeps: the FreeType library, the fonts by file, the
// search results by style entry and folder, and the notes given.
class FontRegistry {
public:
    ~FontRegistry()
    {
        reset();  // the faces go before their library
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    // Measuring asks for the same font again and again: that is answered without a
    // lookup and without copying the names.
    const Font* lastFound(std::string_view fontFile, std::string_view drawingFolder) const
    {
        return m_last && fontFile == m_lastSpec.fontFile && drawingFolder == m_lastSpec.drawingFolder ? m_last
                                                                                                        : nullptr;
    }

    const Font& find(const FontSpec& spec)
    {
        if (const Font* last = lastFound(spec.fontFile, spec.drawingFolder))
            return *last;
        const std::string key = spec.fontFile + '\n' + spec.drawingFolder;
        if (auto it = m_lookups.find(key); it != m_lookups.end())
            return remember(spec, it->second);
        FontTrouble trouble;
        const Font* font = search(spec, trouble);
        if (!font && trouble.passing) {
            noteFailure(spec.fontFile, trouble.reason);
            FontTrouble ignored;
            return fallback(ignored);  // for this time only: neither looked up nor remembered
        }
        if (!font) {
            FontTrouble fallbackTrouble;
            font = &fallback(fallbackTrouble);
            if (fallbackTrouble.passing)
                return *font;  // the built-in metric, this time only
            if (!spec.fontFile.empty())
                noteOnce(spec.fontFile, L"Font \"" + printableName(spec.fontFile) + L"\" " +
                                            (trouble.reason.empty() ? L"not found"
                                                                    : L"cannot be read (" + fromUtf8(trouble.reason) + L")") +
                                            L": using " + (font->isBuiltIn() ? L"a built-in metric" : L"DejaVu Sans") +
                                            L" instead.");
        }
        m_lookups.emplace(key, font);
        return remember(spec, font);
    }

    // A face by file or family name with the bold and italic flags asked for; null
    // when neither the file nor the family is found.
    const Font* findFace(const FaceRequest& request)
    {
        const std::string key = request.name + '\n' + request.drawingFolder + '\n' + request.base->file() + '\n' +
                                char('0' + request.bold) + char('0' + request.italic);
        if (auto it = m_faceLookups.find(key); it != m_faceLookups.end())
            return it->second;
        const Font* found = searchFace(request);
        m_faceLookups.emplace(key, found);
        return found;
    }

    void noteMissingFace(const std::string& name, const std::wstring& instead)
    {
        noteOnce("\n(face)" + name, L"Font \"" + printableName(name) + L"\" not found: using " + instead + L" instead.");
    }

    std::string takeFailure() { return std::exchange(m_failure, std::string()); }

    void setSink(std::function<void(const std::wstring&)> sink) { m_sink = std::move(sink); }

    // The font used in place of one not found, and for characters a font lacks.
    const Font& fallbackFont()
    {
        FontTrouble ignored;
        return fallback(ignored);
    }

    void reset()
    {
        m_last = nullptr;
        m_lookups.clear();
        m_fonts.clear();
        m_builtIn.reset();
        m_fallback = nullptr;
        m_noted.clear();
        m_fixedListings.clear();
        m_fixedListed = false;
        m_faceLookups.clear();
        m_faceIndex.clear();
        m_failure.clear();
    }

private:
    const Font& remember(const FontSpec& spec, const Font* font)
    {
        m_lastSpec = spec;
        m_last = font;
        return *font;
    }

    // Beside the drawing (listed for each name not looked up before, so that a font
    // copied there is seen), then the fonts shipped with the host and the system's folders
    // (listed once: they do not change while the host runs). Of those, the first file of
    // the name is the font: one that cannot be read leaves its reason in `trouble` and is
    // replaced, rather than passed over for another copy (the shipped DejaVu Sans and the
    // system's are both found by one name, and may differ).
    const Font* search(const FontSpec& spec, FontTrouble& trouble)
    {
        const std::vector<std::string> names = fontFileCandidates(fontFileName(spec.fontFile));
        if (names.empty())
            return nullptr;
        std::error_code listed;
        const FontFolderListing beside = listFontFolder(spec.drawingFolder, false, &listed);
        if (const std::string path = findInListing(beside, names); !path.empty())
            return open(path, trouble);
        if (listed && passingError(listed)) {
            trouble = {"cannot read the folder " + spec.drawingFolder + ": " + listed.message(), true};
            return nullptr;
        }
        const std::vector<FontFolderListing>* fixed = fixedListings(trouble);
        if (!fixed)
            return nullptr;
        for (const FontFolderListing& listing : *fixed)
            if (const std::string path = findInListing(listing, names); !path.empty())
                return open(path, trouble);
        return nullptr;
    }

    const Font* openFound(const std::string& path, FontTrouble& trouble)
    {
        return path.empty() ? nullptr : open(path, trouble);
    }

    // The file name is tried first (its family then gives the other faces); else the
    // name is a family name. Of the family's faces the one whose flags match wins; a
    // family without such a face answers the face found by file, or its first face.
    const Font* searchFace(const FaceRequest& request)
    {
        const Font* byFile = request.name.empty() ? request.base : nullptr;
        if (!byFile && !fontFileCandidates(fontFileName(request.name)).empty()) {
            const std::vector<std::string> names = fontFileCandidates(fontFileName(request.name));
            byFile = openFound(findInListing(listFontFolder(request.drawingFolder, false), names));
            for (const FontFolderListing& listing : fixedListings())
                if (!byFile)
                    byFile = openFound(findInListing(listing, names));
        }
        if (byFile && byFile->isBold() == request.bold && byFile->isItalic() == request.italic)
            return byFile;
        const std::string family = byFile ? byFile->family() : asciiLower(request.name);
        if (family.empty())
            return byFile;
        const Font* anyFace = nullptr;
        for (const FaceEntry& face : facesOf(request.drawingFolder)) {
            if (face.family != family)
                continue;
            if (face.bold == request.bold && face.italic == request.italic)
                if (const Font* font = open(face.path))
                    return font;
            if (!anyFace && !byFile)
                anyFace = open(face.path);
        }
        return byFile ? byFile : anyFace;
    }

    struct FaceEntry {
        std::string path, family;
        bool bold = false, italic = false;
    };

    // Every face of the drawing's folder and of the fixed folders, by family: read once
    // per folder, on the first paragraph that names a family.
    std::vector<FaceEntry> facesOf(const std::string& drawingFolder)
    {
        std::vector<FaceEntry> all = indexOf(drawingFolder, listFontFolder(drawingFolder, false));
        for (std::size_t i = 0; i < fixedListings().size(); ++i) {
            const std::vector<FaceEntry> fixed = indexOf("\n" + std::to_string(i), fixedListings()[i]);
            all.insert(all.end(), fixed.begin(), fixed.end());
        }
        return all;
    }

    const std::vector<FaceEntry>& indexOf(const std::string& key, const FontFolderListing& listing)
    {
        auto [it, added] = m_faceIndex.try_emplace(key);
        if (!added || !library())
            return it->second;
        std::vector<std::pair<std::string, std::string>> files(listing.begin(), listing.end());
        std::sort(files.begin(), files.end());  // a stable order: the first face found wins
        for (const auto& [name, path] : files) {
            FT_Face face = nullptr;
            if (FT_New_Face(m_library, path.c_str(), 0, &face) != 0)
                continue;
            if (FT_IS_SCALABLE(face) && face->family_name)
                it->second.push_back({path, asciiLower(face->family_name), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                      (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
            FT_Done_Face(face);
        }
        return it->second;
    }

    // The fixed folders' listings for the family search; none while a folder cannot be
    // read for a cause that may pass.
    const std::vector<FontFolderListing>& fixedListings()
    {
        FontTrouble ignored;
        static const std::vector<FontFolderListing> none;
        const std::vector<FontFolderListing>* fixed = fixedListings(ignored);
        return fixed ? *fixed : none;
    }

    // The family search asks without a reason to give.
    const Font* open(const std::string& path)
    {
        FontTrouble ignored;
        return open(path, ignored);
    }
    const Font* openFound(const std::string& path)
    {
        FontTrouble ignored;
        return openFound(path, ignored);
    }

    // Null (with the reason in `trouble`) when a folder could not be read for a cause
    // that may pass; the listings are then made again next time.
    const std::vector<FontFolderListing>* fixedListings(FontTrouble& trouble)
    {
        if (!m_fixedListed) {
            std::vector<std::string> folders;
            if (const std::string shipped = shippedFontFolder(); !shipped.empty())
                folders.push_back(shipped);
            folders.insert(folders.end(), systemFontFolders().begin(), systemFontFolders().end());
            std::vector<FontFolderListing> listings;
            for (const std::string& folder : folders) {
                std::error_code listed;
                listings.push_back(listFontFolder(folder, true, &listed));
                if (listed && passingError(listed)) {
                    trouble = {"cannot read the folder " + folder + ": " + listed.message(), true};
                    return nullptr;
                }
            }
            m_fixedListings = std::move(listings);
            m_fixedListed = true;
        }
        return &m_fixedListings;
    }

    // The font in a file, loaded once; null when it cannot be used, with the reason
    // (remembered too, unless it may pass).
    const Font* open(const std::string& path, FontTrouble& trouble)
    {
#if defined(_WIN32)
        // Windows has two separators: one file, one key, however its path was joined.
        const std::string key = std::filesystem::path(path).lexically_normal().string();
#else
        const std::string& key = path;
#endif
        if (auto it = m_fonts.find(key); it != m_fonts.end()) {
            trouble = it->second.trouble;
            return it->second.font.get();
        }
        FontSlot slot;
        slot.font = load(path, slot.trouble);
        trouble = slot.trouble;
        if (!slot.font && slot.trouble.passing)
            return nullptr;
        return m_fonts.emplace(key, std::move(slot)).first->second.font.get();
    }

    std::unique_ptr<Font> load(const std::string& path, FontTrouble& trouble)
    {
        if (!library()) {
            trouble = {"FreeType cannot start", true};
            return nullptr;
        }
        FT_Face face = nullptr;
        if (faultHit(Fault::FontOpen)) {
            trouble = {"the file could not be opened", false};  // as a file the user may not read
            return nullptr;
        }
        if (const FT_Error e = FT_New_Face(m_library, path.c_str(), 0, &face); e != 0) {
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
        if (face->units_per_EM == 0) {
            trouble = {"the font file is damaged (no em size)", false};
            return nullptr;
        }
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
            FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
            impl->symbolCharmap = true;
        impl->unitsPerEm = face->units_per_EM;
        impl->capHeight = capHeightOf(*impl);
        impl->family = asciiLower(face->family_name ? face->family_name : "");
        impl->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        impl->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        return std::make_unique<Font>(std::move(impl));
    }

    static double capHeightOf(Font::Impl& impl)
    {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl.face, FT_SFNT_OS2));
        if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0)
            return os2->sCapHeight;
        if (impl.charIndex(U'H') != 0) {
            const GlyphMetrics& h = impl.glyph(U'H').metrics;
            if (h.hasInk && h.yMax > 0.0)
                return h.yMax;
        }
        if (impl.face->ascender > 0)
            return 0.7 * impl.face->ascender;
        return 0.7 * impl.unitsPerEm;
    }

    // DejaVu Sans, else the built-in metric. When DejaVu Sans could not be read for a
    // cause that may pass, the built-in metric stands in this time only.
    const Font& fallback(FontTrouble& trouble)
    {
        if (m_fallback)
            return *m_fallback;
        // The shipped copy first, so that text measures the same on every machine.
        const Font* font = nullptr;
        if (const std::string shipped = shippedFontFolder(); !shipped.empty())
            font = open((std::filesystem::path(shipped) / "DejaVuSans.ttf").string(), trouble);
        if (!font && !trouble.passing)
            font = open(kDejaVuSans, trouble);
        if (!font && !trouble.passing)
            if (const std::vector<FontFolderListing>* fixed = fixedListings(trouble))
                for (const FontFolderListing& listing : *fixed)
                    if ((font = openFound(findInListing(listing, {"DejaVuSans.ttf"}), trouble)) || trouble.passing)
                        break;
        if (!m_builtIn)
            m_builtIn = std::make_unique<Font>(std::make_unique<Font::Impl>());
        if (!font && trouble.passing) {
            noteFailure("DejaVuSans.ttf", trouble.reason);
            return *m_builtIn;
        }
        m_fallback = font ? font : m_builtIn.get();
        if (!font)
            noteOnce("\n(no DejaVu Sans)", L"DejaVu Sans is not installed: text is measured with a built-in metric.");
        return *m_fallback;
    }

    FT_Library library()
    {
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;  // tried again next time
        return m_library;
    }

    // The first font of this piece of work that could not be read for a cause that may
    // pass; the work is told when it asks.
    void noteFailure(const std::string& fontFile, const std::string& reason)
    {
        if (m_failure.empty())
            m_failure = "cannot read the font \"" + toUtf8(printableName(fontFile)) + "\": " + reason;
    }

    void noteOnce(const std::string& key, const std::wstring& note)
    {
        if (!m_noted.insert(key).second)
            return;
        if (m_sink)
            m_sink(note);
        else
            std::cerr << toUtf8(note) << '\n';
    }

    struct FontSlot {
        std::unique_ptr<Font> font;  // null: the file cannot be used, for `trouble`
        FontTrouble trouble;
    };

    FT_Library m_library = nullptr;
    std::map<std::string, FontSlot> m_fonts;
    std::unique_ptr<Font> m_builtIn;
    const Font* m_fallback = nullptr;
    std::unordered_map<std::string, const Font*> m_lookups;
    FontSpec m_lastSpec;
    const Font* m_last = nullptr;
    std::set<std::string> m_noted;
    std::vector<FontFolderListing> m_fixedListings;
    bool m_fixedListed = false;
    std::unordered_map<std::string, const Font*> m_faceLookups;
    std::unordered_map<std::string, std::vector<FaceEntry>> m_faceIndex;
    std::function<void(const std::wstring&)> m_sink;
    std::string m_failure;
};

FontRegistry& registry()
{
    static FontRegistry r;
    return r;
}

}  // namespace

const Font& findFont(const FontSpec& spec) { return registry().find(spec); }

const Font& findFont(std::string_view fontFile, std::string_view drawingFolder)
{
    if (const Font* last = registry().lastFound(fontFile, drawingFolder))
        return *last;
    return registry().find(FontSpec{std::string(fontFile), std::string(drawingFolder)});
}
void setFontNoteSink(std::function<void(const std::wstring&)> sink) { registry().setSink(std::move(sink)); }

const Font& findFontFace(const FaceRequest& request)
{
    if (const Font* face = registry().findFace(request))
        return *face;
    registry().noteMissingFace(request.name, L"the paragraph's own font");
    return *request.base;
}

namespace {
const Font* substituteFont()
{
    const Font& fallback = registry().fallbackFont();
    return fallback.isBuiltIn() ? nullptr : &fallback;
}
}  // namespace
std::string takeFontFailure() { return registry().takeFailure(); }
namespace {
std::uint64_t g_fontGeneration = 1;
}

void resetFontCache()
{
    registry().reset();
    ++g_fontGeneration;
}

std::uint64_t fontCacheGeneration() { return g_fontGeneration; }

}  // namespace qvsim
