// Loading on several threads gives what loading on one gives: the same records in the
// same order, the same notes, the same error for a faulty file, wherever the entities
// array is cut into runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/files/entity_runs.h"
#include "hostsim/files/text_checks.h"
#include "hostsim/progress/interrupt.h"
#include "tests/support/host_fixture.h"

namespace {

namespace fs = std::filesystem;

class ParallelLoad : public qvtest::HostFixture {
protected:
    void TearDown() override
    {
        qvsim::parallelLoading() = qvsim::ParallelLoading{};
        qvtest::HostFixture::TearDown();
    }
};

// What a load gave, in words a failure message can show.
struct Outcome {
    bool ok = false;
    std::string error;
    std::vector<std::string> notes;
    std::string saved;    // the drawing written out again
    std::string records;  // every object slot: handle, kind, owner
};

std::string recordsOf(const qvsim::Database& db)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < db.objectSlots(); ++i) {
        const QvDbImpObject* r = db.object(static_cast<std::uint32_t>(i));
        if (!r) {
            out << i << " -\n";
            continue;
        }
        out << i << ' ' << std::hex << r->handle << std::dec << ' ' << static_cast<int>(r->kind) << ' '
            << static_cast<int>(r->owner) << ' ' << r->ownerIndex << '\n';
    }
    for (std::uint32_t i : db.modelSpace())
        out << i << ' ';
    return out.str();
}

// Loads with every file read on one thread, or with each cut into runs of about
// `runBytes` read by three threads.
Outcome load(const std::string& text, std::size_t runBytes, const std::string& path = "")
{
    qvsim::ParallelLoading& settings = qvsim::parallelLoading();
    settings = qvsim::ParallelLoading{};
    if (runBytes == 0) {
        settings.smallestFile = std::numeric_limits<std::size_t>::max();
    } else {
        settings.smallestFile = 0;
        settings.runBytes = runBytes;
        settings.threads = 3;
    }
    Outcome o;
    std::unique_ptr<qvsim::Database> db;
    o.ok = path.empty() ? qvsim::loadDrawingString(text, db, o.error, "case.json", &o.notes)
                        : qvsim::loadDrawingFile(path, db, o.error, &o.notes);
    if (o.ok) {
        std::string error;
        EXPECT_TRUE(qvsim::saveDrawingString(*db, o.saved, error)) << error;
        o.records = recordsOf(*db);
    }
    return o;
}

void expectSame(const Outcome& serial, const Outcome& parallel, const std::string& what)
{
    EXPECT_EQ(parallel.ok, serial.ok) << what;
    EXPECT_EQ(parallel.error, serial.error) << what;
    EXPECT_EQ(parallel.notes, serial.notes) << what;
    EXPECT_EQ(parallel.records, serial.records) << what;
    EXPECT_TRUE(parallel.saved == serial.saved) << what << ": the drawings saved differ";
}

constexpr std::size_t kRunSizes[] = {1, 7, 150, 4096};

// `entities`: how many the drawing has, when it must load (a run may hold one only).
void expectSameAtEveryCut(const std::string& text, const std::string& what, int entities = -1)
{
    const Outcome serial = load(text, 0);
    if (entities >= 0) {
        EXPECT_TRUE(serial.ok) << what << ": " << serial.error;
    }
    for (std::size_t runBytes : kRunSizes) {
        expectSame(serial, load(text, runBytes), what + ", runs of " + std::to_string(runBytes) + " bytes");
        if (entities >= 0 && runBytes == 1) {
            EXPECT_EQ(qvsim::runsOfLastLoad(), static_cast<std::size_t>(entities)) << what;
        }
    }
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A drawing whose entities hold what a cut must not be fooled by: strings with
// brackets, quotes, escapes and the very text between two entities, unknown fields
// nesting objects in arrays, block references with attributes, kinds the host does
// not model; one entity per line, so that a line names an entity.
std::string awkwardDrawing(int entities, const std::string& top = "", const std::string& after = "")
{
    std::string s = "{\"format\":\"qvhx-drawing\",\"version\":1," + top +
                    "\"layers\":[{\"name\":\"0\"},{\"name\":\"Notes\"}],"
                    "\"blocks\":[{\"name\":\"B\",\"entities\":[{\"type\":\"ATTDEF\",\"handle\":\"B1\",\"tag\":\"T\","
                    "\"text\":\"d\",\"position\":[0,0,0],\"height\":1}]}],"
                    "\"entities\":[\n";
    const char* texts[] = {"plain", "},{\\\"type\\\":\\\"TEXT\\\",", "[[{{", "]]}}", "a \\\\\\\" b",
                           "\\\\", "\\u00e9\\ud83d\\ude00 \\\"}\\\"", "\\t\\n{\\\"x\\\":[1,2]}"};
    for (int i = 0; i < entities; ++i) {
        const std::string handle = "\"handle\":\"" + std::to_string(100 + i) + "\"";
        const std::string text = texts[i % 8];
        switch (i % 5) {
        case 0:
            s += "{\"type\":\"TEXT\"," + handle + ",\"layer\":\"NOTES\",\"text\":\"" + text +
                 "\",\"position\":[" + std::to_string(i) + ",0,0],\"height\":2.5,\"horizontalMode\":1,"
                 "\"alignmentPoint\":[" + std::to_string(i) + ",1,0]}";
            break;
        case 1:
            s += "{\"type\":\"MTEXT\"," + handle + ",\"contents\":\"" + text +
                 "\\\\Pnext\",\"location\":[0," + std::to_string(i) + ",0],\"textHeight\":1,"
                 "\"xdata\":[{\"a\":[1,{\"b\":\"}]\"}]},{\"c\":null},[[[]]]]}";
            break;
        case 2:
            s += "{\"type\":\"INSERT\"," + handle + ",\"block\":\"b\",\"position\":[1,2,3],\"attributes\":[" +
                 "{\"type\":\"ATTRIB\",\"handle\":\"A" + std::to_string(i) + "\",\"tag\":\"T\",\"text\":\"" + text +
                 "\",\"position\":[1,2,3],\"height\":1}]}";
            break;
        case 3:
            s += "\t{ \"type\" : \"CIRCLE\" , " + handle + " , \"center\" : [0,0,0] , \"radius\" : 3 , "
                 "\"note\" : \"" + text + "\" }";
            break;
        default:
            s += "{\"type\":\"LINE\"," + handle + ",\"start\":[0,0,0],\"end\":[1e300,-0.0,5]}";
            break;
        }
        s += i + 1 < entities ? ",\n" : "\n";
    }
    return s + "]" + after + "}\n";
}

TEST_F(ParallelLoad, EveryFixtureAndFuzzFindingLoadsAsOnOneThread)
{
    const fs::path fixtures = fs::path(qvtest::fixturePath("x")).parent_path();
    std::vector<fs::path> files;
    for (const fs::path& folder : {fixtures, fixtures / "../../fuzz/regressions/drawing_loader",
                                   fixtures / "../../fuzz/seeds/drawing_loader", fixtures / "../e2e/cases"})
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file() && e.path().extension() == ".json")
                files.push_back(e.path());
    ASSERT_GT(files.size(), 40u);
    for (const fs::path& f : files)
        expectSameAtEveryCut(readText(f), f.filename().string());
}

TEST_F(ParallelLoad, AwkwardEntitiesAreCutOnlyBetweenEntities)
{
    expectSameAtEveryCut(awkwardDrawing(200), "awkward drawing", 200);
    // Tables after the entities (names used before their entries), unknown members
    // around the array, a byte-order mark, the file's own member order.
    const std::string styles = ",\"styles\":[{\"name\":\"standard\",\"font\":\"DejaVuSans.ttf\"},"
                               "{\"name\":\"STANDARD\"}],\"later\":{\"x\":[{}]}";
    expectSameAtEveryCut("\xEF\xBB\xBF" + awkwardDrawing(60, "\"before\":[1,{\"y\":\"]\"}],", styles),
                         "tables after the entities", 60);
    // On one line: cut by one thread as the others read (no newline to start a piece at).
    std::string oneLine = awkwardDrawing(200);
    std::erase(oneLine, '\n');
    expectSameAtEveryCut(oneLine, "awkward drawing on one line", 200);
    expectSameAtEveryCut(awkwardDrawing(1), "one entity", 1);
    expectSameAtEveryCut(awkwardDrawing(0), "no entities", 0);
}

// Texts in several planes, each settled onto its alignment point as it is read: the
// threads settle at once, each with planes and turns of its own, and every text must
// land where a read on one thread puts it.
TEST_F(ParallelLoad, TextsInManyPlanesSettleAsOnOneThread)
{
    const char* normals[] = {"[0,0,1]", "[0,0,-1]", "[1,0,0]", "[0.6,0,0.8]", "[0,0.28,0.96]", "[0.48,0.6,0.64]"};
    std::string s = "{\"format\":\"qvhx-drawing\",\"version\":1,\"styles\":[{\"name\":\"Standard\"}],\"entities\":[\n";
    constexpr int kTexts = 3000;
    for (int i = 0; i < kTexts; ++i) {
        const std::string n = std::to_string(i);
        // The position is left at the origin: the load works out where each text starts.
        s += "{\"type\":\"TEXT\",\"handle\":\"" + std::to_string(100 + i) + "\",\"text\":\"plane " + n +
             "\",\"position\":[0,0,0],\"height\":" + std::to_string(1 + i % 4) + ",\"rotation\":0." + n +
             ",\"horizontalMode\":" + std::to_string(1 + i % 2) + ",\"verticalMode\":" + std::to_string(i % 4) +
             ",\"alignmentPoint\":[" + n + ",-" + n + ",0." + n + "],\"normal\":" + normals[i % 6] + "}";
        s += i + 1 < kTexts ? ",\n" : "\n";
    }
    s += "]}\n";
    const Outcome serial = load(s, 0);
    ASSERT_TRUE(serial.ok) << serial.error;
    for (int round = 0; round < 4; ++round)
        for (std::size_t runBytes : {std::size_t{150}, std::size_t{4096}, std::size_t{30000}})
            expectSame(serial, load(s, runBytes), "round " + std::to_string(round) + ", runs of " + std::to_string(runBytes));
}

// Each fault sits in a late entity, far from the first run: the error must be the one a
// read on one thread gives, with its line.
TEST_F(ParallelLoad, AFaultInALaterRunIsReportedAsOnOneThread)
{
    const std::string good = awkwardDrawing(200);
    auto at = [&](const std::string& from, const std::string& to, std::size_t after) {
        std::string s = good;
        const std::size_t p = s.find(from, after);
        EXPECT_NE(p, std::string::npos) << from;
        return p == std::string::npos ? s : s.replace(p, from.size(), to);
    };
    const std::size_t late = good.find("\"handle\":\"250\"");
    struct Case {
        const char* name;
        std::string text;
        const char* says;  // part of the message
    } cases[] = {
        {"a wrong value", at("\"height\":2.5", "\"height\":-1", late), "case.json:152: entity 250 (TEXT): \"height\""},
        {"a handle used twice", at("\"handle\":\"250\"", "\"handle\":\"101\"", 0), "101 is used twice"},
        {"a handle used twice in one block reference", at("\"handle\":\"A152\"", "\"handle\":\"252\"", 0),
         "252 is used twice"},
        {"a missing layer", at("\"layer\":\"NOTES\"", "\"layer\":\"NONE\"", late), "\"NONE\" is not in layers"},
        {"a comma too many", at("]}\n", ",]}\n", good.size() - 10), "not valid JSON"},
        {"a comma missing", at("},\n{\"type\":\"TEXT\",\"handle\":\"250\"", "}\n{\"type\":\"TEXT\",\"handle\":\"250\"", 0),
         "case.json:152: not valid JSON"},
        {"a number for an entity", at("{\"type\":\"TEXT\",\"handle\":\"250\"", "5,{\"type\":\"TEXT\",\"handle\":\"250\"", 0),
         "an entity must be an object"},
        {"a lone surrogate", at("\\ud83d\\ude00", "\\ude00\\ud83d", late), "surrogate"},
        {"invalid UTF-8", at("plain", "pl\xC3in", late), "not valid JSON"},
        {"the file cut short", good.substr(0, late), "not valid JSON"},
        // A piece that starts just past it starts inside a string, unlike any valid text.
        {"a newline in a string", at("\"plain\"", "\"pl\n},{\"ain\"", late), "not valid JSON"},
        {"a zero byte", at("plain", std::string("pl\0in", 5), late), "case.json:154: not valid JSON: a zero byte"},
        {"a string not closed", at("\"plain\"", "\"plain", late), "not valid JSON"},
        {"nested too deep", at("[[[]]]", std::string(300, '[') + std::string(300, ']'), late), "nested deeper"},
        {"an attribute in model space", at("{\"type\":\"LINE\",\"handle\":\"254\"", "{\"type\":\"ATTRIB\",\"handle\":\"254\"", 0),
         "an ATTRIB belongs in"},
    };
    for (const Case& c : cases) {
        const Outcome serial = load(c.text, 0);
        EXPECT_FALSE(serial.ok) << c.name;
        EXPECT_NE(serial.error.find(c.says), std::string::npos) << c.name << ": " << serial.error;
        std::string oneLine = c.text;
        std::erase(oneLine, '\n');
        const Outcome serialOnOneLine = load(oneLine, 0);
        for (std::size_t runBytes : kRunSizes) {
            const std::string what = std::string(c.name) + ", runs of " + std::to_string(runBytes);
            expectSame(serial, load(c.text, runBytes), what);
            expectSame(serialOnOneLine, load(oneLine, runBytes), what + ", on one line");
        }
    }
}

// The whole text's checks give the same answers on any number of threads, whichever
// piece a zero byte or an escape falls in, across a piece's end included.
TEST(TextChecks, SameOnAnyNumberOfThreads)
{
    const std::string plain(97, 'x');
    for (const char* what : {"\0", "\\ud800", "\\uDFff", "\\ud7ff"}) {
        const std::string inserted = what[0] ? what : std::string(1, '\0');
        for (std::size_t at = 0; at + inserted.size() <= plain.size(); ++at) {
            std::string text = plain;
            text.replace(at, inserted.size(), inserted);
            const qvsim::TextChecks one = qvsim::checkText(text.data(), text.size(), 1);
            for (unsigned threads = 2; threads <= 6; ++threads) {
                const qvsim::TextChecks many = qvsim::checkText(text.data(), text.size(), threads);
                EXPECT_EQ(many.zeroByte, one.zeroByte) << at << " " << threads;
                EXPECT_EQ(many.surrogateEscape, one.surrogateEscape) << at << " " << threads;
            }
        }
    }
}

// Ctrl-C during a load on several threads opens nothing, as on one, and takes the request.
TEST_F(ParallelLoad, CtrlCOpensNothing)
{
    const std::string text = awkwardDrawing(1500);
    for (std::size_t runBytes : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
        qvsim::requestInterrupt();
        const Outcome o = load(text, runBytes);
        EXPECT_FALSE(o.ok) << runBytes;
        EXPECT_EQ(o.error, std::string("case.json: ") + qvsim::kInterruptedReason + "; nothing was opened") << runBytes;
        EXPECT_FALSE(qvsim::interruptRequested()) << runBytes;
    }
}

// A file read again after a fault in its array says what the file said; one that
// changed size meanwhile is not read half-way.
TEST_F(ParallelLoad, AFaultyFileIsReadAgainFromTheFile)
{
    const fs::path path = fs::temp_directory_path() / "qvhx-parallel-load-test.json";
    std::string text = awkwardDrawing(120);
    text.replace(text.find("\"height\":2.5", text.find("\"handle\":\"200\"")), 12, "\"height\":\"x\"");
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    const Outcome serial = load("", 0, path.string());
    EXPECT_FALSE(serial.ok);
    EXPECT_NE(serial.error.find(".json:102: entity 200 (TEXT): \"height\""), std::string::npos) << serial.error;
    expectSame(serial, load("", 64, path.string()), "from the file");
    fs::remove(path);
}

}  // namespace
