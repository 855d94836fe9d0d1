// Drawings written out as the text of a drawing file, for tests that need a shape no
// fixture has (very long texts, very deep block nesting), and opening such a text.
#pragma once

#include <cstddef>
#include <string>

namespace qvsim {
class Database;
}

namespace qvtest {

// A whole drawing: layer "0", style "Standard" (DejaVu Sans), world UCS, scale 1:1,
// with the given JSON of its block list and entity list (each without brackets).
std::string drawingText(const std::string& entities, const std::string& blocks = "");

// Entities as JSON objects, on layer "0" in style "Standard".
std::string textEntity(const std::string& handle, const std::string& text, double x, double y, double height);
std::string mtextEntity(const std::string& handle, const std::string& contents, double x, double y,
                        double width, double height);
std::string insertEntity(const std::string& handle, const std::string& block, double x, double y);

// Blocks "N0" ... "N<depth-1>": each holds a reference to the next, at (1, 0) in it,
// and the last holds `innermost` (an entity's JSON). Handles from 10000 on.
std::string nestedBlocks(std::size_t depth, const std::string& innermost);

// Opens the text as a new current drawing; the test fails when it does not load.
qvsim::Database& openDrawingText(const std::string& json);

}  // namespace qvtest
