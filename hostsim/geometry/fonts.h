// Fonts of the simulated host: finding a style's font file and reading glyph metrics.
//
// What the host's text geometry emulates (this folder):
//   [X] fonts through FreeType: the style's font beside the drawing, in the project's
//       fonts folder, in the system's font folders; DejaVu Sans in place of a font not
//       found or not readable, with a one-time note giving the reason; a built-in fixed
//       metric when even DejaVu is missing; a font that cannot be read for a cause that
//       may pass (descriptors, memory) is a failure of the work (takeFontFailure)
//   [X] text height is cap height (OS/2 cap height, else the height of 'H')
//   [X] glyph advances, exact ink boxes and outlines cached per font; no FreeType call
//       once a glyph is cached; outlines read unrounded (implied points exact), a
//       contour of a single point (an anchor) is no ink
//   [X] characters a font lacks drawn from DejaVu Sans at the same em size; .notdef
//       only when that lacks them too
//   [X] single-line text boxes: width factor, oblique, backward, upside down, spaces,
//       %% codes (%%d %%p %%c %%% %%u %%o %%nnn)
//   [X] justification offsets of the 15 single-line justifications; aligned and fit
//   [X] paragraph layout: \P, word wrap at the defined width, line pitch by each
//       line's tallest text; format codes applied (\H \W \Q \T \f \F \A, stacks,
//       tabs and \pxt stops, groups); faces by family name with bold and italic
//   [X] coordinate systems: world, UCS, an entity's own system (arbitrary-axis rule)
//   [ ] kerning and complex shaping (each character advances by its own glyph)
//   [ ] columns (\N count as paragraph breaks); underline, overline, strike and
//       colour codes are not drawn; paragraph indents (\pi \pl \pr) are not applied
//   [ ] font formats FreeType cannot read (stroke fonts): they fall back to DejaVu Sans
//   [ ] text thickness and vertical text
//
// Error contract: findFont never fails; a font that cannot be found or read is
// replaced (DejaVu Sans, then the built-in metric), with one note per font name, except
// for a cause that may pass: that is reported by takeFontFailure instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/geometry/glyph_outline.h"

namespace qvsim {

// The style's font file name or path, and the drawing's folder ("" if unsaved).
// Only the file name of fontFile is used: a drawing cannot make the host open a file
// anywhere else than in the font folders. A name without an extension also matches
// name.ttf, name.otf and name.ttc; file names match without regard to ASCII case.
struct FontSpec {
    std::string fontFile;
    std::string drawingFolder;
};

// Metrics of one glyph in font units. The ink box is the tight box of the outline;
// a glyph without ink (a space) has hasInk false and a zero box.
struct GlyphMetrics {
    double advance = 0.0;
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
    bool hasInk = false;
};

// A loaded font: a FreeType face and its per-glyph cache. Characters the font lacks
// answer the fallback font's glyph, scaled to this font's em, or, when that lacks them
// too, this font's .notdef glyph. Fonts live until resetFontCache().
class Font {
public:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The resolved file; "" for the built-in metric.
    const std::string& file() const;
    // The face's family name in ASCII lower case, and its style flags.
    const std::string& family() const;
    bool isBold() const;
    bool isItalic() const;
    bool isBuiltIn() const;
    double unitsPerEm() const;
    // The cap height in font units, always above 0.
    double capHeight() const { return m_capHeight; }

    // Inline for the characters below 256 met before: a line is measured glyph by glyph.
    const GlyphMetrics& glyph(char32_t c) const
    {
        if (c < m_latin.size() && m_latin[c])
            return *m_latin[c];
        return glyphLookedUp(c);
    }
    // The x extent of the glyph's ink sheared by x' = x + shear * y, font units; exact
    // for the curves, cached per shear value. Empty for a glyph without ink.
    Extent shearedXExtent(char32_t c, double shear) const;
    // The outline in font units (y up, origin at the pen position on the baseline).
    const std::vector<PathCommand>& outline(char32_t c) const;

private:
    const GlyphMetrics& glyphLookedUp(char32_t c) const;

    std::unique_ptr<Impl> m_impl;
    double m_capHeight;
    // The metrics of characters below 256 once looked up; they live as long as the font.
    mutable std::array<const GlyphMetrics*, 256> m_latin{};
};

// The font for a style; see FontSpec for the search. Cached per resolved file.
const Font& findFont(const FontSpec& spec);
// The same from the two names, copied only when the font is not the one found last.
const Font& findFont(std::string_view fontFile, std::string_view drawingFolder);

// A face that paragraph text names (\f): a font file or a family name, with bold and
// italic flags, searched like a style's font. An empty name asks for the base font's
// family. Of the family's faces the one with the flags asked for is taken; a family
// without it gives the face found by name. A name found nowhere gives the base font,
// with a one-time note.
struct FaceRequest {
    std::string name;
    bool bold = false, italic = false;
    std::string drawingFolder;
    const Font* base = nullptr;  // required
};
const Font& findFontFace(const FaceRequest& request);

// Where the notes about substituted fonts go (the host sets its command line);
// an empty function restores the default, standard error.
void setFontNoteSink(std::function<void(const std::wstring&)> sink);

// Why a font that exists could not be read for a cause that may pass (no file
// descriptor or memory left, an I/O error), since the last call; "" when none was.
// The text was then measured with a stand-in this time only, so the work that
// measured it (a command, a picture) must not be kept. Each call clears it.
std::string takeFontFailure();

// The glyph's outline, in font units, for the renderer.
void glyphOutline(const Font& font, char32_t c, std::vector<PathCommand>& out);

// Forgets every loaded font, the search results and the notes already given. Every
// Font reference handed out before becomes invalid: for tests only.
void resetFontCache();
// Changes with every reset, so that what was measured with a font can be told stale.
std::uint64_t fontCacheGeneration();

}  // namespace qvsim
