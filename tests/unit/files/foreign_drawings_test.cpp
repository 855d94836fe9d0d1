// Drawings made elsewhere: names that differ only in case, tables after the entities
// that use them, members in another order, integers where the host writes reals. And
// the host's own drawings: opened and saved with no command, byte for byte the same.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "hostsim/base/utf8.h"
#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/json_out.h"
#include "tests/support/host_fixture.h"

namespace fs = std::filesystem;

namespace {

class ForeignDrawings : public qvtest::HostFixture {};

std::string saved(const qvsim::Database& db)
{
    std::string text, error;
    EXPECT_TRUE(qvsim::saveDrawingString(db, text, error)) << error;
    return text;
}

// A text that names no style takes "Standard"; a table that spells it "standard" is the
// entry it names, so the first save already writes what every later save writes.
TEST_F(ForeignDrawings, TheDefaultStyleIsTheTablesEntryHoweverItIsSpelled)
{
    const std::string text = R"({"format": "qvhx-drawing", "version": 1,
 "styles": [{"name": "Other", "font": "DejaVuSans.ttf"}, {"name": "standard", "font": "DejaVuSans.ttf"}],
 "entities": [{"type": "TEXT", "handle": "A1", "text": "x", "position": [0, 0, 0], "height": 1},
              {"type": "MTEXT", "handle": "A2", "contents": "y", "location": [0, 5, 0], "textHeight": 1}]})";
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    ASSERT_TRUE(qvsim::loadDrawingString(text, db, error)) << error;
    ASSERT_EQ(db->styles().size(), 2u) << "no second Standard is added";
    for (std::uint64_t handle : {0xA1, 0xA2})
        EXPECT_EQ(qvsim::styleOf(*db->findByHandle(handle)), db->styles()[1].name) << std::hex << handle;
    std::string first, second;
    ASSERT_TRUE(qvsim::saveDrawingString(*db, first, error)) << error;
    std::unique_ptr<qvsim::Database> again;
    ASSERT_TRUE(qvsim::loadDrawingString(first, again, error)) << error;
    ASSERT_TRUE(qvsim::saveDrawingString(*again, second, error)) << error;
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.find("\"Standard\""), std::string::npos) << first;
}

// The entries the host adds when a table lacks them ("0", "Standard") are the ones a
// text naming them gets, wherever the tables stand in the file; a drawing that had a
// text on "0" and only a locked layer "A" moved the text onto "A".
TEST_F(ForeignDrawings, NamesTheHostAddsAreTheEntriesTheirUsersGet)
{
    struct Case {
        const char* what;
        bool tablesFirst;
        const char* layers;
        const char* styles;
        const char* textStyle;  // "" names none
        const wchar_t* layer;
        const wchar_t* style;
    };
    const Case cases[] = {
        {"layer 0 missing, tables first", true, R"([{"name": "A", "locked": true}])", R"([{"name": "Standard"}])", "",
         L"0", L"Standard"},
        {"layer 0 missing, tables last", false, R"([{"name": "A", "locked": true}])", R"([{"name": "Standard"}])", "",
         L"0", L"Standard"},
        {"Standard missing, named in lower case", true, R"([{"name": "0"}])", R"([{"name": "Other"}])",
         "standard", L"0", L"Standard"},
        {"Standard missing, tables last", false, R"([{"name": "0"}])", R"([{"name": "Other"}])", "standard", L"0",
         L"Standard"},
        {"Standard spelled otherwise, tables last, none named", false, R"([{"name": "0"}])",
         R"([{"name": "Other"}, {"name": "standard"}])", "", L"0", L"standard"},
        {"no layers table, 0 named", true, "", R"([{"name": "Standard"}])", "", L"0", L"Standard"},
        {"no layers table, 0 named, tables last", false, "", R"([{"name": "Standard"}])", "", L"0",
         L"Standard"},
        {"Standard spelled otherwise, tables last, named", false, R"([{"name": "0"}])",
         R"([{"name": "Other"}, {"name": "standard"}])", "STANDARD", L"0", L"standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tables = (*c.layers ? std::string(R"("layers": )") + c.layers + ", " : std::string()) +
                                   R"("styles": )" + c.styles + ",";
        std::string entity = R"({"type": "TEXT", "handle": "A1", "layer": "0", "text": "x", "position": [0, 0, 0],
 "height": 1)";
        if (*c.textStyle)
            entity += std::string(R"(, "style": ")") + c.textStyle + "\"";
        entity += "}";
        const std::string entities = R"("entities": [)" + entity + "]";
        const std::string text = std::string(R"({"format": "qvhx-drawing", "version": 1, )") +
                                 (c.tablesFirst ? tables + entities : entities + "," + tables.substr(0, tables.size() - 1)) +
                                 "}";
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        ASSERT_TRUE(qvsim::loadDrawingString(text, db, error)) << error << "\n" << text;
        const QvDbImpObject* r = db->findByHandle(0xA1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->layerName(), c.layer);
        ASSERT_NE(qvsim::styleOf(*r), nullptr);
        EXPECT_EQ(*qvsim::styleOf(*r), c.style);
        // The first save is what every later save is.
        const std::string first = saved(*db);
        std::unique_ptr<qvsim::Database> again;
        ASSERT_TRUE(qvsim::loadDrawingString(first, again, error)) << error;
        EXPECT_EQ(saved(*again), first);
    }
}

TEST_F(ForeignDrawings, NamesDifferingInCaseAreMergedIntoTheFirst)
{
    // The tables come after the entities that use them, as another program may write them.
    const std::string text = R"({"format": "qvhx-drawing", "version": 1,
 "entities": [
  {"type": "TEXT", "handle": "A1", "layer": "notes", "style": "STANDARD", "text": "x", "position": [0, 0, 0], "height": 1},
  {"type": "INSERT", "handle": "A2", "layer": "Notes", "block": "door", "position": [5, 0, 0]}],
 "layers": [{"name": "0"}, {"name": "Notes", "locked": true}, {"name": "NOTES"}, {"name": "notes"}],
 "styles": [{"name": "Standard", "font": "DejaVuSans.ttf"}, {"name": "standard", "font": "DejaVuSerif.ttf"}],
 "blocks": [{"name": "Door", "entities": [{"type": "LINE", "handle": "B1", "start": [0, 0, 0], "end": [1, 0, 0]}]},
            {"name": "DOOR", "entities": [{"type": "LINE", "handle": "B2", "start": [0, 0, 0], "end": [0, 1, 0]}]}]
})";
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(qvsim::loadDrawingString(text, db, error, "elsewhere.json", &notes)) << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "elsewhere.json: Table names that differ only in case were merged: layer \"NOTES\" into "
                        "\"Notes\", layer \"notes\" into \"Notes\", style \"standard\" into \"Standard\", block "
                        "\"DOOR\" into \"Door\".");
    ASSERT_EQ(db->layers().size(), 2u);
    EXPECT_TRUE(db->layers()[1].locked) << "the first entry's settings stay";
    ASSERT_EQ(db->styles().size(), 1u);
    EXPECT_EQ(db->styles()[0].font, "DejaVuSans.ttf");
    ASSERT_EQ(db->blocks().size(), 1u);
    EXPECT_EQ(db->blocks()[0].entities.size(), 2u) << "the second block's entities join the first";
    // Records name each entry by its own spelling.
    EXPECT_EQ(db->findByHandle(0xA1)->layer, db->layers()[1].name);
    EXPECT_EQ(qvsim::styleOf(*db->findByHandle(0xA1)), db->styles()[0].name);
    EXPECT_EQ(qvsim::asInsertRecord(*db->findByHandle(0xA2)).block, db->blocks()[0].name);

    // Saved and loaded again: the same, with nothing left to merge.
    const std::string once = saved(*db);
    std::unique_ptr<qvsim::Database> again;
    notes.clear();
    ASSERT_TRUE(qvsim::loadDrawingString(once, again, error, "once.json", &notes)) << error;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(saved(*again), once);

    // The same spelling twice is still a fault: which entry was meant cannot be told.
    std::string twice = text;
    twice.replace(twice.find("{\"name\": \"notes\"}"), 17, "{\"name\": \"Notes\"}");
    EXPECT_FALSE(qvsim::loadDrawingString(twice, again, error, "twice.json"));
    EXPECT_NE(error.find("layer 4: \"name\": layer \"Notes\" is listed twice"), std::string::npos) << error;
}

// Names used before their table, in two spellings that differ only in case: each is
// settled on the entry, so the first save is what every later save writes. The second
// spelling of a style the host adds kept its own, and came back as the entry's only
// after a second load.
TEST_F(ForeignDrawings, EverySpellingOfANameUsedBeforeItsTableIsTheEntrys)
{
    struct Case {
        const char* what;
        const char* tables;  // after the entities
    };
    const Case cases[] = {
        {"a style the host adds", R"("styles": [{"name": "Other", "font": "DejaVuSans.ttf"}])"},
        {"a style the table has", R"("styles": [{"name": "Standard", "font": "DejaVuSans.ttf"}])"},
        {"a layer the table has", R"("layers": [{"name": "0"}, {"name": "Notes"}])"},
    };
    for (const Case& c : cases) {
        const bool layer = std::string(c.tables).find("layers") != std::string::npos;
        const std::string member = layer ? "layer" : "style";
        const std::string name = layer ? "Notes" : "Standard", other = layer ? "NOTES" : "STandard";
        const std::string text = R"({"format": "qvhx-drawing", "version": 1, "entities": [
  {"type": "TEXT", "handle": "A1", ")" + member + R"(": ")" + name + R"(", "text": "x", "position": [0, 0, 0], "height": 1},
  {"type": "TEXT", "handle": "A2", ")" + member + R"(": ")" + other + R"(", "text": "y", "position": [0, 5, 0], "height": 1}],
 )" + c.tables + "}";
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        ASSERT_TRUE(qvsim::loadDrawingString(text, db, error)) << c.what << ": " << error;
        const QvDbImpObject* const texts[] = {db->findByHandle(0xA1), db->findByHandle(0xA2)};
        for (const QvDbImpObject* t : texts) {
            ASSERT_NE(t, nullptr) << c.what;
            const qvsim::NameRef ref = layer ? t->layer : qvsim::styleOf(*t);
            ASSERT_NE(ref, nullptr) << c.what;
            EXPECT_EQ(*ref, qvsim::fromUtf8(name)) << c.what << ": " << std::hex << t->handle;
        }
        const std::string first = saved(*db);
        EXPECT_EQ(first.find("\"" + other + "\""), std::string::npos) << c.what << ": " << first;
        std::unique_ptr<qvsim::Database> again;
        ASSERT_TRUE(qvsim::loadDrawingString(first, again, error)) << c.what << ": " << error;
        EXPECT_EQ(saved(*again), first) << c.what;
    }
}

TEST_F(ForeignDrawings, OrderOfMembersAndIntegersAreWrittenBackAsRead)
{
    // Written in the host's layout, but with its own order of members (entities before
    // the tables, the type last, unknown members between), integers for whole numbers.
    // Unknown values are kept as compact JSON.
    const std::string text = R"({
 "version": 1,
 "format": "qvhx-drawing",
 "entities": [{
   "handle": "A1",
   "text": "Door",
   "position": [10, 20.5, 0],
   "color": 3,
   "height": 2,
   "style": "Standard",
   "alignmentPoint": [0, 0, 0],
   "rotation": 0,
   "widthFactor": 1,
   "oblique": 0.0,
   "horizontalMode": 0,
   "verticalMode": 0,
   "layer": "0",
   "normal": [0, 0, 1],
   "annotative": false,
   "type": "TEXT"
  }, {
   "type": "LINE",
   "handle": "A2",
   "start": [0, 0, 0],
   "end": [100, 0.25, 0],
   "layer": "0",
   "normal": [0.0, 0.0, 1.0],
   "annotative": false,
   "lineweight": {"mm":0.35,"by":["layer",1]}
  }],
 "layers": [{
   "locked": false,
   "name": "0"
  }],
 "styles": [{
   "name": "Standard",
   "font": "DejaVuSans.ttf",
   "widthFactor": 1,
   "oblique": 0
  }],
 "blocks": [],
 "sysvars": {},
 "ucs": {
  "origin": [0.0, 0.0, 0.0],
  "xaxis": [1.0, 0.0, 0.0],
  "yaxis": [0.0, 1.0, 0.0]
 },
 "annotationScale": {
  "name": "1:1",
  "paper": 1.0,
  "drawing": 1.0
 },
 "plotSettings": {"paper":"A3"}
}
)";
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    ASSERT_TRUE(qvsim::loadDrawingString(text, db, error)) << error;
    EXPECT_EQ(saved(*db), text);

    // A changed number that is no longer whole is written as a real; a new entity in
    // the host's own order.
    QvDbText* t = nullptr;
    ASSERT_EQ(qvdbOpenObject(t, qvsim::findEntityByHandle(*db, L"A1"), QvDb::kForWrite), Qvhx::eOk);
    t->setHeight(2.5);
    t->close();
    const std::string changed = saved(*db);
    EXPECT_NE(changed.find("\"color\": 3,\n   \"height\": 2.5,"), std::string::npos) << changed;
    EXPECT_NE(changed.find("\"position\": [10, 20.5, 0],"), std::string::npos) << changed;
}

TEST_F(ForeignDrawings, TheHostsOwnDrawingsOpenAndSaveByteForByte)
{
    const fs::path dir = fs::temp_directory_path() / ("qvhx_bytes_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* fixture : {"db_every_kind.json", "tscale_texts.json", "render_texts.json", "cmdline_selection.json",
                                "faults_every_kind.json"}) {
        SCOPED_TRACE(fixture);
        // What the host wrote of it once is what it writes from then on.
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        ASSERT_TRUE(qvsim::loadDrawingFile(qvtest::fixturePath(fixture), db, error)) << error;
        const fs::path file = dir / fixture;
        ASSERT_TRUE(qvsim::saveDrawingFile(*db, file.string(), error)) << error;
        std::string written;
        {
            // Closed before the file is saved over: Windows refuses to replace an open file.
            std::ifstream first(file, std::ios::binary);
            written.assign(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>());
        }
        std::unique_ptr<qvsim::Database> reopened;
        ASSERT_TRUE(qvsim::loadDrawingFile(file.string(), reopened, error)) << error;
        ASSERT_TRUE(qvsim::saveDrawingFile(*reopened, file.string(), error)) << error;
        std::ifstream second(file, std::ios::binary);
        const std::string rewritten((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rewritten, written);
    }
    fs::remove_all(dir);
}

// The fewest significant digits that read back as `v`, found by trying each precision.
int fewestDigits(double v)
{
    for (int p = 1; p <= 17; ++p) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        if (std::strtod(buf, nullptr) == v)
            return p;
    }
    return 17;
}

int significantDigits(std::string_view text)
{
    const std::string_view mantissa = text.substr(0, text.find('e'));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits.empty() ? 1 : static_cast<int>(digits.size());
}

TEST(DrawingNumbers, AreWrittenInTheShortestTextThatReadsBack)
{
    std::mt19937_64 random(20261224);
    std::vector<double> values = {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                                  0.30000000000000004, 123456789.123456789, 1e21, 1e-7, 9007199254740993.0};
    for (int i = 0; i < 20000; ++i) {
        double d;
        const std::uint64_t bits = random();
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -(static_cast<int>(random() % 80))));
    }
    for (double v : values) {
        qvsim::JsonOut out(64);
        out.startArray();
        out.number(v);
        out.endArray();
        const std::string_view text = out.text().substr(1, out.text().size() - 2);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        // The fewest digits, or a whole number (with its ".0") shorter than those digits with an exponent.
        const int fewest = fewestDigits(v);
        if (significantDigits(text) != fewest) {
            char scientific[40];
            const int n = std::snprintf(scientific, sizeof scientific, "%.*e", fewest - 1, v);
            ASSERT_EQ(text.find('e'), std::string_view::npos) << text;
            ASSERT_LT(text.size(), static_cast<std::size_t>(n)) << text << " against " << scientific;
        }
        ASSERT_NE(text.find_first_of(".e"), std::string_view::npos) << text << ": a real reads back as a real";
    }
}

}  // namespace
