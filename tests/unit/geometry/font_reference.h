// Test helper: the metrics of a font file, read straight from FreeType, and the text
// box they imply, worked out apart from the host's own cache and outline code.
#pragma once

#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qvsim::test {

// The DejaVu Sans the host ships and finds first (the build tree's copy of fonts/).
constexpr const char* kDejaVuSans = QVHX_SHIPPED_DEJAVU_SANS;

struct ReferenceBox {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0, advance = 0.0;
};

class FontReference {
public:
    explicit FontReference(const char* file);
    ~FontReference();
    FontReference(const FontReference&) = delete;
    FontReference& operator=(const FontReference&) = delete;

    bool ok() const { return m_face != nullptr; }
    double capHeight() const;  // font units: OS/2 cap height, else the top of 'H'
    bool hasGlyph(char32_t c) const;
    // The box of a line as the host documents it (ink, blanks as flat baseline, shear
    // after the width factor, then the mirrors), from FreeType's own bounding boxes;
    // a sheared glyph is loaded through a FreeType transform at one pixel per unit.
    ReferenceBox box(std::u32string_view text, double height, double widthFactor,
                     double oblique, bool mirrorX, bool mirrorY) const;

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

}  // namespace qvsim::test
