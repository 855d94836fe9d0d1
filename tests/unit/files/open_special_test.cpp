// qvhost given what is no drawing (a folder, a FIFO, a device), on its command line
// and at OPEN: a message naming it, the session and every open drawing kept, no hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Starts the real qvhost program through the shell and judges it by its exit status and printed
// text. The fixture makes a folder, a FIFO and one valid drawing; run writes a command script,
// executes the program beside them and returns a HostRun. The same bad paths are tried as an
// argument, where the program must end, and at OPEN, where it must carry on.
struct HostRun {
    int exitCode = -1;
    std::string output;
};

class OpenSpecial : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("qvhx_open_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "folder");
        ASSERT_EQ(::mkfifo((m_dir / "fifo.json").c_str(), 0600), 0);
        // The layer names differ only in case and the text uses a third spelling, so this drawing
        // also serves the test of merged names.
        std::ofstream(m_dir / "good.json") << R"({"format": "qvhx-drawing", "version": 1,
 "layers": [{"name": "Notes"}, {"name": "NOTES"}],
 "entities": [{"type": "TEXT", "handle": "A1", "layer": "notes", "text": "x", "position": [0, 0, 0], "height": 1}]})";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs qvhost in the test's folder; `timeout` ends a run that hangs.
    HostRun run(const std::string& args, const std::string& script)
    {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the program starts.
        std::ofstream(m_dir / "s.scr") << script;
        // Changing folder first lets drawings be given by short names, which the expected messages
        // repeat. Input from /dev/null gives end of file instead of a wait at a prompt, and both
        // output streams go to one file.
        const std::string command = "cd '" + m_dir.string() + "' && timeout 20 '" + std::string(QVHX_BIN_DIR) +
                                    "/qvhost' --script s.scr " + args + " > out.txt 2>&1 < /dev/null";
        const int status = std::system(command.c_str());
        HostRun r;
        // A run stopped by timeout gives 124, and one without a normal exit gives -1, so neither
        // can pass for the 0 or 3 the tests expect.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(m_dir / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        r.output = s.str();
        return r;
    }
    fs::path m_dir;
};

TEST_F(OpenSpecial, OnTheCommandLineTheProgramEndsWithTheReason)
{
    struct Case {
        const char* drawing;
        const char* says;
    };
    for (const Case& c : {Case{"folder", "folder: is a folder, not a drawing file"},
                          Case{"fifo.json", "fifo.json: is a FIFO, not a drawing file"},
                          Case{"/dev/zero", "/dev/zero: is a device, not a drawing file"}}) {
        SCOPED_TRACE(c.drawing);
        const HostRun r = run(c.drawing, "DOCS\n");
        // A drawing refused at startup ends the program with 3, whereas a refused OPEN leaves the
        // final status at 0.
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST_F(OpenSpecial, AtOpenTheSessionAndItsDrawingsGoOn)
{
    // NEW adds a second drawing before the three refusals, so the closing DOCS can show that both
    // the list and the current drawing are unchanged.
    const HostRun r = run("good.json", "NEW\nOPEN folder\nOPEN fifo.json\nOPEN /dev/zero\nDOCS\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* says : {"Cannot open folder: folder: is a folder", "Cannot open fifo.json: fifo.json: is a FIFO",
                             "Cannot open /dev/zero: /dev/zero: is a device"})
        EXPECT_NE(r.output.find(says), std::string::npos) << says << "\n" << r.output;
    // Both drawings are still open, the new one current.
    const std::string docs = r.output.substr(r.output.rfind("Command: DOCS"));
    EXPECT_NE(docs.find("1  good.json\n2  Drawing  (current)"), std::string::npos) << docs;
}

TEST_F(OpenSpecial, NamesMergedByCaseAreNotedOnce)
{
    const HostRun r = run("", "OPEN good.json\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The entry listed first keeps its spelling, so "NOTES" goes into "Notes".
    EXPECT_NE(r.output.find("good.json: Table names that differ only in case were merged: "
                            "layer \"NOTES\" into \"Notes\"."),
              std::string::npos)
        << r.output;
}

}  // namespace
