// Drawing files written by tests, and opening them.
#include "tests/support/drawing_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"

namespace qvtest {

namespace {

// Writes drawings as JSON text and opens them as documents. Each entity builder starts from the
// same head, adds its own fields and closes the object; the caller joins such objects with commas
// and hands them to drawingText, which puts them into a complete drawing. nestedBlocks makes a
// block list for the same use, and openDrawingText loads the finished text. Strings are inserted
// without escaping, so a quote or backslash in them must already be written the JSON way.
std::string number(double v) { return std::to_string(v); }

// Coordinates carry the six decimals of std::to_string, so 2.5 is written as 2.500000 and a
// difference below a millionth can vanish. The z value is fixed at 0.
std::string point(double x, double y) { return "[" + number(x) + ", " + number(y) + ", 0]"; }

// Leaves the object open after a comma, so the caller must add at least one more field and the
// closing brace.
std::string common(const char* type, const std::string& handle)
{
    return std::string("{\"type\": \"") + type + "\", \"handle\": \"" + handle +
           "\", \"layer\": \"0\", \"normal\": [0, 0, 1], \"annotative\": false, ";
}

}  // namespace

std::string drawingText(const std::string& entities, const std::string& blocks)
{
    return "{\"format\": \"qvhx-drawing\", \"version\": 1, \"sysvars\": {},\n"
           "\"ucs\": {\"origin\": [0, 0, 0], \"xaxis\": [1, 0, 0], \"yaxis\": [0, 1, 0]},\n"
           "\"annotationScale\": {\"name\": \"1:1\", \"paper\": 1.0, \"drawing\": 1.0},\n"
           "\"layers\": [{\"name\": \"0\", \"locked\": false}],\n"
           "\"styles\": [{\"name\": \"Standard\", \"font\": \"DejaVuSans.ttf\", \"widthFactor\": 1.0, "
           "\"oblique\": 0.0}],\n"
           "\"blocks\": [" +
           blocks + "],\n\"entities\": [" + entities + "]}\n";
}

std::string textEntity(const std::string& handle, const std::string& text, double x, double y, double height)
{
    return common("TEXT", handle) + "\"text\": \"" + text + "\", \"style\": \"Standard\", \"position\": " +
           point(x, y) + ", \"alignmentPoint\": " + point(x, y) + ", \"height\": " + number(height) +
           ", \"rotation\": 0, \"widthFactor\": 1, \"oblique\": 0, \"horizontalMode\": 0, \"verticalMode\": 0}";
}

std::string mtextEntity(const std::string& handle, const std::string& contents, double x, double y,
                        double width, double height)
{
    return common("MTEXT", handle) + "\"contents\": \"" + contents + "\", \"style\": \"Standard\", \"location\": " +
           point(x, y) + ", \"direction\": [1, 0, 0], \"attachment\": 1, \"width\": " + number(width) +
           ", \"textHeight\": " + number(height) + ", \"lineSpacingFactor\": 1.0}";
}

std::string insertEntity(const std::string& handle, const std::string& block, double x, double y)
{
    return common("INSERT", handle) + "\"block\": \"" + block + "\", \"position\": " + point(x, y) +
           ", \"scale\": [1, 1, 1], \"rotation\": 0, \"attributes\": []}";
}

std::string nestedBlocks(std::size_t depth, const std::string& innermost)
{
    std::string blocks;
    // The size per block is an estimate that saves regrowing the string at great depths; longer
    // blocks merely cost another allocation.
    blocks.reserve(depth * 260);
    for (std::size_t i = 0; i < depth; ++i) {
        if (i > 0)
            blocks += ",\n";
        blocks += "{\"name\": \"N" + std::to_string(i) + "\", \"base\": [0, 0, 0], \"entities\": [";
        // With depth 3, N0 refers to N1 under handle 10000, N1 refers to N2 under 10001, and N2
        // holds `innermost`. Depth 0 gives an empty list and leaves `innermost` unused.
        blocks += i + 1 < depth ? insertEntity(std::to_string(10000 + i), "N" + std::to_string(i + 1), 1.0, 0.0)
                                : innermost;
        blocks += "]}";
    }
    return blocks;
}

qvsim::Database& openDrawingText(const std::string& json)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    const bool loaded = qvsim::loadDrawingString(json, db, error);
    // A fatal assertion cannot be used in a function that returns a value. The failure is recorded
    // here, and an empty database takes the place of the drawing so that there is still something
    // to refer to.
    EXPECT_TRUE(loaded) << error;
    if (!loaded)
        db = qvsim::makeEmptyDatabase();
    // The database moves into the document and the document into the manager, which is why the
    // returned reference outlives this function's locals.
    return qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), std::string()))->database();
}

}  // namespace qvtest
