// Ctrl-C as a request that long work polls: reading, saving and drawing a drawing stop
// with the old file kept, a selection and the next prompt cancel, the idle prompt forgets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "cmdline_fixture.h"
#include "host/qved.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/progress/progress.h"
#include "hostsim/render/render_svg.h"

namespace {

namespace fs = std::filesystem;

// Checks that a requested interrupt stops long work, cancels a selection and does not linger. The
// tests raise the request by calling requestInterrupt() themselves, so no real signal is involved.
// The request and the progress settings belong to the host and not to the fixture, so TearDown
// clears both before the base class finishes. Each test also gets a folder of its own, in which
// leftover files can be counted.
class Interrupt : public cmdtest::CmdlineTest {
protected:
    void SetUp() override
    {
        CmdlineTest::SetUp();
        // The test's name is part of the folder name, so the tests of this class do not share a
        // folder within a run.
        folder = fs::temp_directory_path() / ("qvinterrupt-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // A test that failed halfway may leave its request pending, and the next test would then
        // be interrupted at its first poll.
        qvsim::takeInterrupt();
        // A progress callback set by a test may refer to locals of the test body, which are gone
        // by now, so it must be dropped before the base class does any more work.
        qvsim::setProgressSettings({});
        fs::remove_all(folder);
        CmdlineTest::TearDown();
    }
    std::string oldFile(const std::string& name)
    {
        const std::string path = (folder / name).string();
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the path is returned.
        std::ofstream(path) << "old";
        return path;
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        // A file that cannot be opened yields an empty string, so comparing with "old" also fails
        // when the file has vanished.
        s << in.rdbuf();
        return s.str();
    }
    fs::path folder;
};

// Every long task of the host, started with Ctrl-C pressed: each fails, says why,
// writes nothing, and leaves no request behind for the next prompt.
TEST_F(Interrupt, LongWorkStopsAndKeepsTheOldFile)
{
    openFixture("db_every_kind.json");
    struct Case {
        const char* name;
        const char* file;
        // One signature for all three tasks lets the loop treat them alike. The open case reads
        // the fixture and ignores the path, so its old file just has to stay untouched.
        std::function<bool(const std::string& path, std::string& error)> run;
    } cases[] = {
        {"save", "d.json", [&](const std::string& p, std::string& e) { return qvsim::saveDrawingFile(db(), p, e); }},
        {"picture", "d.svg", [&](const std::string& p, std::string& e) { return qvsim::renderDrawingSvg(*qvsim::currentDocument(), p, e); }},
        {"open", "d.json", [&](const std::string&, std::string& e) {
             std::unique_ptr<qvsim::Database> db;
             const bool ok = qvsim::loadDrawingFile(std::string(QVHX_FIXTURES_DIR) + "/db_every_kind.json", db, e);
             EXPECT_EQ(db, nullptr) << "nothing is opened";
             return ok;
         }},
    };
    for (const Case& c : cases) {
        const std::string path = oldFile(c.file);
        std::string error;
        // Raised once the old file is in place and directly before the task, so that nothing else
        // can take the request.
        qvsim::requestInterrupt();
        EXPECT_FALSE(c.run(path, error)) << c.name;
        EXPECT_NE(error.find("interrupted (Ctrl-C)"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(contents(path), "old") << c.name;
        EXPECT_FALSE(qvsim::interruptRequested()) << c.name << ": the request was taken";
        // Exactly one entry means that no partial or temporary file was left next to the old one.
        // The count holds for each case because the loop removes its file at the end.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.name << ": nothing beside";
        fs::remove(path);
    }
}

TEST_F(Interrupt, TheNextPromptCancelsAndTheIdlePromptForgets)
{
    // No answer is queued for this prompt: the pending request alone has to end it.
    qvsim::requestInterrupt();
    EXPECT_EQ(qvsim::readInput(L"\nSelect objects: ").kind, qvsim::Input::Cancel);
    EXPECT_NE(out().find("Select objects: ^C"), std::string::npos) << out();

    // The same request before the idle prompt must be dropped without cancelling, so the queued
    // line is read as usual.
    qvsim::requestInterrupt();
    answer({L"DOCS"});
    const qvsim::Input in = qvsim::readInput(qvsim::kIdlePrompt);
    EXPECT_EQ(in.kind, qvsim::Input::Line);
    EXPECT_EQ(in.text, L"DOCS");
}

// Ctrl-C while ALL walks a large drawing: the walk stops and the selection cancels.
TEST_F(Interrupt, ALongSelectionCancels)
{
    std::string json = R"({"format":"qvhx-drawing","version":1,"sysvars":{},)"
                       R"("ucs":{"origin":[0,0,0],"xaxis":[1,0,0],"yaxis":[0,1,0]},)"
                       R"("annotationScale":{"name":"1:1","paper":1,"drawing":1},)"
                       R"("layers":[{"name":"0","locked":false}],"styles":[],"blocks":[],"entities":[)";
    // The handles are the decimal digits of 256 to 2255, so all 2000 differ. The comma goes before
    // each entity but the first, which keeps the list valid JSON.
    for (int i = 0; i < 2000; ++i)
        json += std::string(i ? "," : "") + R"({"type":"LINE","handle":")" + std::to_string(0x100 + i) +
                R"(","layer":"0","normal":[0,0,1],"annotative":false,"start":[0,0,0],"end":[1,1,0]})";
    json += "]}";
    std::unique_ptr<qvsim::Database> loaded;
    std::string error;
    // Fatal, because the next statement moves the database into a document and the rest of the
    // test needs it.
    ASSERT_TRUE(qvsim::loadDrawingString(json, loaded, error)) << error;
    qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(loaded), std::string()));

    // The progress line shows at once, and the key is pressed when it does.
    std::size_t drawn = 0;
    // Raising the request from inside the callback puts it in the middle of the work. Raised any
    // earlier, it could cancel the selection prompt before ALL was read, and the walk would not be
    // tested.
    qvsim::setProgressSettings({[&](std::wstring_view) {
                                    ++drawn;
                                    qvsim::requestInterrupt();
                                },
                                0.0, 0.0});
    answer({L"ALL"});
    SelectionSet ss = {0, 0};
    EXPECT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultCancel) << out();
    // Shows that progress was reported at least once, and so that the request was in fact made.
    EXPECT_GT(drawn, 0u);
    EXPECT_NE(out().find("*Cancel*"), std::string::npos) << out();
    EXPECT_EQ(out().find("found"), std::string::npos) << "the walk did not finish: " << out();
    EXPECT_FALSE(qvsim::interruptRequested());
}

}  // namespace
