// Opening font files as Fonts through FreeType, the built-in metric, and why a file
// could not be used: what the font search (font_registry.cpp) builds its fonts with.
// Inside the geometry area only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <system_error>

#include "hostsim/geometry/fonts.h"

namespace qvsim {

// Why a font file was not used. A cause that may pass (no file descriptor or memory
// left, an I/O error) is never remembered: the next look tries again, and the work
// that measured meanwhile is told (takeFontFailure).
struct FontTrouble {
    std::string reason;    // "": not found
    bool passing = false;
};

// Whether an error of the system may pass (no file descriptor or memory left, I/O).
bool passingError(std::error_code ec);

// The face in the file at `path` as a Font; null, with the reason in `trouble`, when the
// file cannot be used. `library` is FreeType's, started by the caller.
std::unique_ptr<Font> openFontFace(FT_Library library, const std::string& path, FontTrouble& trouble);

// A Font with no face: the built-in metric.
std::unique_ptr<Font> makeBuiltInFont();

// The font that stands in for characters a font lacks (DejaVu Sans); null when only
// the built-in metric is left. The font search answers it.
const Font* substituteFont();

}  // namespace qvsim
