// SVG pictures of a drawing.
#pragma once

#include <string>

namespace qvsim {

class Document;

// Writes the document's drawing as an SVG file; false with the reason on failure.
bool renderDrawingSvg(const Document& doc, const std::string& path, std::string& error);

}  // namespace qvsim
