// Faulty drawing files: each kind of fault gives its message, with the file, the line,
// the entity's handle and the field, and loads nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks how the drawing loader refuses bad input, starting from one small drawing that loads.
// Each case swaps one piece of that text, loads the result from a string and compares the error's
// source, line and wording with the table. A second test loads by path, once where no file exists
// and once from a file with a bad height, and checks that a database the caller already holds
// stays in place. The expected lines tie the table to the layout of the sample text.
class BadFiles : public qvtest::HostFixture {};

// A small good drawing; each case replaces one piece of it. Line numbers matter.
const std::string kGood = R"({
 "format": "qvhx-drawing",
 "version": 1,
 "sysvars": {"textsize": 2.5},
 "layers": [{"name": "0"}, {"name": "NOTES", "locked": false}],
 "styles": [{"name": "Standard", "font": "DejaVuSans.ttf"}],
 "blocks": [{"name": "B", "entities": [
   {"type": "LINE", "handle": "B1", "start": [0, 0, 0], "end": [1, 0, 0]}]}],
 "entities": [
  {"type": "TEXT", "handle": "A1", "layer": "NOTES", "text": "x",
   "position": [0, 0, 0],
   "height": 1},
  {"type": "INSERT", "handle": "A2", "block": "B", "position": [5, 5, 0],
   "attributes": [{"type": "ATTRIB", "handle": "A3", "tag": "T", "text": "v",
                   "position": [5, 5, 0], "height": 1}]},
  {"type": "MTEXT", "handle": "A4", "contents": "m", "location": [0, 9, 0], "textHeight": 1}
 ]
})";

std::string replaced(const std::string& from, const std::string& to)
{
    std::string s = kGood;
    const auto at = s.find(from);
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // string.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

struct BadCase {
    const char* what;
    std::string text;
    const char* message;  // the error is "<source>:<line>: <message...>"
    int line;
};

TEST_F(BadFiles, EachFaultNamesItsPlaceAndLoadsNothing)
{
    std::unique_ptr<qvsim::Database> good;
    std::string error;
    // Stops here on failure: if the sample itself did not load, the cases below could be refused
    // for a fault that is not theirs.
    ASSERT_TRUE(qvsim::loadDrawingString(kGood, good, error, "good.json")) << error;

    const BadCase cases[] = {
        {"not JSON", replaced("\"version\": 1,", "\"version\": 1,,"), "not valid JSON", 3},
        {"no format", replaced("\"format\": \"qvhx-drawing\",", ""), "\"format\" is missing", 1},
        {"other format", replaced("qvhx-drawing", "other"), "\"format\" must be \"qvhx-drawing\"", 2},
        {"other version", replaced("\"version\": 1", "\"version\": 2"), "\"version\" must be 1", 3},
        {"height of a wrong type", replaced("\"height\": 1}", "\"height\": \"1\"}"),
         "entity A1 (TEXT): \"height\" must be a number", 12},
        {"height out of range", replaced("\"height\": 1}", "\"height\": -1}"),
         "entity A1 (TEXT): \"height\" must be a number above 0", 12},
        {"a point of two numbers", replaced("[0, 0, 0],\n   \"height\"", "[0, 0],\n   \"height\""),
         "entity A1 (TEXT): \"position\" must be an array of three numbers", 11},
        {"a required field missing", replaced("\"text\": \"x\",", ""), "entity A1 (TEXT): \"text\" is missing", 10},
        {"no handle", replaced("\"handle\": \"A1\", ", ""), "entity at position 0 (TEXT): \"handle\" is missing", 10},
        {"a handle that is no hex", replaced("\"A1\"", "\"A1G\""), "\"handle\" must be hex text", 10},
        {"a handle used twice", replaced("\"A4\"", "\"B1\""), "entity B1 (MTEXT): \"handle\": B1 is used twice", 16},
        {"an unknown layer", replaced("\"layer\": \"NOTES\"", "\"layer\": \"WALLS\""),
         "entity A1 (TEXT): \"layer\": \"WALLS\" is not in layers", 10},
        {"an unknown style", replaced("\"contents\": \"m\"", "\"contents\": \"m\", \"style\": \"Bold\""),
         "entity A4 (MTEXT): \"style\": \"Bold\" is not in styles", 16},
        {"a mode out of range", replaced("\"height\": 1}", "\"height\": 1, \"horizontalMode\": 6}"),
         "entity A1 (TEXT): \"horizontalMode\" must be an integer from 0 to 5", 12},
        {"an attachment out of range", replaced("\"textHeight\": 1}", "\"textHeight\": 1, \"attachment\": 0}"),
         "entity A4 (MTEXT): \"attachment\" must be an integer from 1 to 9", 16},
        {"a zero normal", replaced("\"layer\": \"NOTES\",", "\"layer\": \"NOTES\", \"normal\": [0, 0, 0],"),
         "entity A1 (TEXT): \"normal\" must not be a zero vector", 10},
        {"a kind that is no name", replaced("\"type\": \"MTEXT\"", "\"type\": 7"),
         "entity at position 2: \"type\" must be the name of a kind", 16},
        {"an attribute in model space", replaced("\"type\": \"MTEXT\"", "\"type\": \"ATTRIB\""),
         "entity A4 (ATTRIB): an ATTRIB belongs in a block reference's \"attributes\"", 16},
        {"a text among attributes", replaced("\"type\": \"ATTRIB\"", "\"type\": \"TEXT\""),
         "\"attributes\" hold only ATTRIB entities", 14},
        {"a fault inside an attribute", replaced("\"tag\": \"T\", ", ""), "entity A3 (ATTRIB): \"tag\" is missing", 14},
        {"an unknown block", replaced("\"block\": \"B\"", "\"block\": \"C\""),
         "entity A2 (INSERT): \"block\": \"C\" is not in blocks", 13},
        {"a block holding itself",
         replaced("{\"type\": \"LINE\", \"handle\": \"B1\", \"start\": [0, 0, 0], \"end\": [1, 0, 0]}",
                  "{\"type\": \"INSERT\", \"handle\": \"B1\", \"block\": \"B\", \"position\": [0, 0, 0]}"),
         "block \"B\": holds a reference to block \"B\"", 7},
        {"a layer listed twice", replaced("{\"name\": \"NOTES\"", "{\"name\": \"NOTES\"}, {\"name\": \"NOTES\""),
         "layer 3: \"name\": layer \"NOTES\" is listed twice", 5},
        {"a system variable of a wrong type", replaced("\"textsize\": 2.5", "\"textsize\": true"),
         "system variable \"textsize\" must be a number or a string", 4},
        {"a field given twice", replaced("\"text\": \"x\",", "\"text\": \"x\", \"text\": \"y\","),
         "entity A1 (TEXT): \"text\" appears twice", 10},
        {"bad UTF-8", replaced("\"text\": \"x\"", "\"text\": \"\xC3\x28\""), "not valid JSON", 10},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // New and null for each case, so a null afterwards shows that the failed load put nothing
        // in it.
        std::unique_ptr<qvsim::Database> out;
        std::string why;
        EXPECT_FALSE(qvsim::loadDrawingString(c.text, out, why, "bad.json"));
        EXPECT_EQ(out, nullptr) << "nothing is loaded";
        const std::string prefix = "bad.json:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(why.rfind(prefix, 0), 0u) << why;
        // Found anywhere in the error, so a case may leave out the entity part, as the one for
        // "A1G" does.
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

TEST_F(BadFiles, AFileThatCannotBeReadOrIsBadLeavesTheTargetAsItWas)
{
    auto keep = qvsim::makeEmptyDatabase();
    // Kept only to compare addresses: the same pointer after a failed load means the caller's
    // database was not replaced.
    qvsim::Database* before = keep.get();
    std::string error;
    EXPECT_FALSE(qvsim::loadDrawingFile("/nonexistent/drawing.json", keep, error));
    EXPECT_EQ(keep.get(), before);
    EXPECT_NE(error.find("/nonexistent/drawing.json"), std::string::npos);

    const std::string path = ::testing::TempDir() + "db_bad_file.json";
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the load opens the file. A height of 0 sits right on the excluded bound of "above 0".
    std::ofstream(path) << replaced("\"height\": 1}", "\"height\": 0}");
    EXPECT_FALSE(qvsim::loadDrawingFile(path, keep, error));
    EXPECT_EQ(keep.get(), before);
    EXPECT_EQ(error.rfind(path + ":12: entity A1 (TEXT): \"height\"", 0), 0u) << error;
}

}  // namespace
