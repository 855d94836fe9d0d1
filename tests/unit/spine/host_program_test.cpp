// The host program as a person drives it: loading, unloading and reloading the module
// from a script, and the program's exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The build passes in the folder of the built program and module, so the tests never pick up a
// qvhost from the PATH.
const std::string kBin = QVHX_BIN_DIR;

struct HostRun {
    // Stays -1 when no exit code could be read, a value no case expects.
    int exitCode = -1;
    std::string output;
};

// Runs qvhost with `args` and the script text; answers its exit code and output (or
// what the shell redirection `output` leaves in out.txt).
HostRun runHost(const std::string& args, const std::string& script, const std::string& output = "> out.txt 2>&1")
{
    // The process id keeps test programs running side by side apart, and the test's name keeps
    // tests of one program apart. The cases of one test share the folder one after another, so
    // each run has to remove it at the end.
    const fs::path dir = fs::temp_directory_path() / ("qvhx_host_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    std::ofstream(dir / "s.scr") << script;
    // The shell changes into the folder first, so relative names in a script, such as a.json, land
    // there and go with it. `args` is left unquoted for the shell to split into words; a path in
    // it must therefore hold no space.
    const std::string command = "cd '" + dir.string() + "' && '" + kBin + "/qvhost' --script s.scr " + args +
                                " " + output;
    const int status = std::system(command.c_str());
    HostRun run;
    // std::system answers a wait status, not an exit code, so it has to be unpacked. When a signal
    // ends the host, the shell usually reports 128 plus the signal's number, which matches no
    // expected code either.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "out.txt");
    std::stringstream s;
    s << in.rdbuf();
    run.output = s.str();
    // The output is already in `run`, so the folder can go before the caller checks anything.
    fs::remove_all(dir);
    return run;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(HostProgram, LoadUnloadAndReloadTheModule)
{
    const std::string module = kBin + "/qvTscale.crx";
    // HELP runs three times: with the module loaded, after UNLOAD and after the second LOAD. That
    // gives the two listings and the single "none loaded" counted below. _SCALETEXT is sent while
    // the module is out, and --keep-going lets the script get past that error and still end with 0
    // under --strict.
    const HostRun run = runHost("--strict --keep-going", "LOAD " + module + "\nHELP\nUNLOAD qvTscale.crx\nHELP\n_SCALETEXT\nLOAD " +
                                            module + "\nHELP\nQUIT\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(count(run.output, "Module commands: SCALETEXT, JUSTIFYTEXT."), 2u) << run.output;
    EXPECT_EQ(count(run.output, "Module commands: none loaded."), 1u) << run.output;
    EXPECT_NE(run.output.find("Unknown command \"_SCALETEXT\""), std::string::npos) << run.output;
}

TEST(HostProgram, ExitCodes)
{
    struct Case {
        const char* name;
        std::string args;
        std::string script;
        int exitCode;
        const char* says;
        // The default lets the other rows leave this value out.
        bool transcriptToFullDevice = false;  // then `says` is looked for on standard error
    };
    const std::string module = "--load " + kBin + "/qvTscale.crx";
    // The codes fall into groups: 0 the script ran through, 2 a command line that cannot be used,
    // 3 an unreadable drawing, 5 a script that ends at a prompt, 6 a module that does not load, 7
    // output that was not written, 8 input refused where that stops the script. A failed SAVE or
    // RENDER gives 7 even under --strict, not 8, so a caller can tell a lost file from a mistyped
    // command.
    const Case cases[] = {
        {"script ran to its end", "", "DOCS\n", 0, "(current)"},
        {"unknown option", "--frobnicate", "", 2, "unknown option --frobnicate"},
        {"missing value", "--load", "", 2, "--load needs a value"},
        {"unreadable drawing", "/nonexistent/drawing.json", "", 3, "/nonexistent/drawing.json"},
        {"module not found", "--load /nonexistent/qvTscale.crx", "", 6, "cannot load module"},
        {"script ends at a prompt", module, "SCALETEXT\n", 5, "Select objects:"},
        {"picture in no folder", "--svg /nonexistent/folder/a.svg", "", 2, "there is no folder"},
        {"picture not named .svg", "--svg picture.png", "", 2, "a picture is named .svg"},
        {"drawing in no folder", "--save /nonexistent/folder/a.json", "", 2, "there is no folder"},
        {"unsavable picture", "--svg .", "", 2, "is named .svg"},
        {"unknown command stops a strict script", "--strict --save out.json", "FROB\nDOCS\n", 8,
         "Unknown command \"FROB\""},
        {"refused answer stops the script", module + " --stop-on-error", "SCALETEXT\nALL\n\nNOPE\n", 8,
         "Stopped at the first refused input"},
        {"keep going carries on", "--strict --keep-going", "FROB\nDOCS\n", 0, "(current)"},
        // What the script asked to be written and was not: the script goes on, the exit
        // code tells.
        {"failed SAVE in the script", "", "SAVE /nonexistent/folder/a.json\nDOCS\n", 7, "(current)"},
        {"failed SAVE, strict", "--strict", "SAVE /nonexistent/folder/a.json\n", 7, "Cannot save"},
        {"failed RENDER in the script", "", "RENDER /nonexistent/folder/a.svg\nDOCS\n", 7, "Cannot render"},
        {"RENDER refused", "--strict", "RENDER picture.png\n", 7, "only to a file named *.svg"},
        {"RENDER without a drawing", "", "CLOSE\nRENDER a.svg\n", 7, "No drawing is open."},
        {"saved after all", "", "SAVE a.json\n", 0, "Saved a.json."},
        {"script is a folder", "--script .", "", 2, "cannot read script .: it is a folder"},
        {"transcript not written", "", "DOCS\n", 7, "cannot write the transcript: No space left on device", true},
    };
    for (const Case& c : cases) {
        // Every write to /dev/full fails for lack of space, which makes the transcript fail
        // without filling a disk. Standard error goes to out.txt alone in that case, because the
        // message about the transcript cannot arrive through the transcript.
        const HostRun run =
            runHost(c.args, c.script, c.transcriptToFullDevice ? "> /dev/full 2> out.txt" : "> out.txt 2>&1");
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << "\n" << run.output;
    }
}

// What the host commands say back: values read, commands named, errors that keep the
// session. Each case runs its own script on the same drawing.
TEST(HostProgram, HostCommandsAnswer)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> says;  // in this order
    };
    // The leading space lets the same string follow the options on the command line and the word
    // OPEN in a script.
    const std::string drawing = std::string(" ") + QVTEST_FIXTURES_DIR + "/tscale_second.json";
    // In the undo case JUSTIFYTEXT is cancelled at its prompt and changes nothing, so the first
    // UNDO must name SCALETEXT. After REDO and U the second U finds nothing left, and the last
    // REDO likewise. The 20-digit number in the SWITCH case is larger than 64 bits can hold, so
    // reading it must fail without ending the session.
    const Case cases[] = {
        {"LIST names every property, points in the UCS",
         "UCS O 1,1\nLIST\nH 401\n\n",
         {"TEXT  handle 401  layer 0  style Standard", "text \"Second drawing\"", "height 3.50",
          "justification Left", "position 4.00,4.00,0.00"}},
        {"GETVAR and SETVAR without a value show it; SETVAR confirms",
         "GETVAR LUPREC\nSETVAR luprec\nSETVAR LUPREC 3\nSETVAR LUPREC 9\nGETVAR NOSUCH\nGETVAR UNDOMEMORY\n",
         {"LUPREC = 2", "LUPREC = 2", "LUPREC = 3", "LUPREC requires an integer from 0 to 8.",
          "Unknown system variable \"NOSUCH\".", "UNDOMEMORY = 256"}},
        {"HELP NAME by name or alias",
         "HELP save\nHELP U\nHELP FROB\n",
         {"SAVE [file]  saves the current drawing", "UNDO  undoes the last command", "also U",
          "No command \"FROB\""}},
        {"UNDO and REDO name the command; one that changed nothing is not counted",
         "SCALETEXT\nH 401\n\n\n7\nJUSTIFYTEXT\nH 401\n\n^C\nUNDO\nREDO\nU\nU\nREDO\nREDO\n",
         {"SCALETEXT undone.", "SCALETEXT redone.", "SCALETEXT undone.", "Nothing to undo.", "SCALETEXT redone.",
          "Nothing to redo."}},
        {"a drawing number past range is refused and the session kept",
         "SWITCH 99999999999999999999\nSWITCH 0\nSWITCH 1\n",
         {"No open drawing \"99999999999999999999\"", "No open drawing \"0\"", "is current."}},
        {"opening an open file switches to it; DOCS marks changes",
         std::string("NEW\nOPEN") + drawing + "\nSETVAR LUPREC 3\nDOCS\n",
         {"New drawing Drawing is current.", "is already open: it is now the current drawing.",
          "(changed)  (current)"}},
        {"LOAD finds a bare name beside qvhost; a file that is no module says so",
         "UNLOAD qvTscale.crx\nLOAD qvTscale.crx\nLOAD " + std::string(QVTEST_FIXTURES_DIR) + "/tscale_second.json\n",
         {"Unloaded qvTscale.crx.", "Loaded qvTscale.crx.", "is not a module:"}},
    };
    const std::string module = " --load " + kBin + "/qvTscale.crx";
    for (const Case& c : cases) {
        // Without --strict and with --keep-going, a refused line does not change the exit code, so
        // each case ends with 0 even when it provokes errors.
        const HostRun run = runHost("--keep-going" + module + drawing, c.script);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        std::size_t at = 0;
        for (const std::string& s : c.says) {
            const std::size_t found = run.output.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": no \"" << s << "\" after offset " << at << "\n"
                                                << run.output;
            // Going on behind the match checks the order and makes a repeated string count:
            // "LUPREC = 2" is listed twice and needs two separate lines. After a miss the offset
            // stays, so the remaining strings are still looked for.
            if (found != std::string::npos)
                at = found + s.size();
        }
    }
}

// A module moved without its resource library: the module's own message stays, and the
// host names the file the system could not load for it.
TEST(HostProgram, AMissingResourceLibraryIsNamed)
{
    const fs::path dir = fs::temp_directory_path() / ("qvhx_moved_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Only the module is copied. Its resource library stays behind in kBin, where the moved module
    // must not find it.
    fs::copy_file(kBin + "/qvTscale.crx", dir / "qvTscale.crx", fs::copy_options::overwrite_existing);
    // The script is empty because the run is expected to fail while the module loads, before any
    // command.
    const HostRun run = runHost("--load " + (dir / "qvTscale.crx").string(), "");
    // Removed before the checks, so a failing one leaves nothing behind.
    fs::remove_all(dir);
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_NE(run.output.find("Error: crxapps/tklib/utility@72 Could not load resource dll"), std::string::npos)
        << run.output;
    // The full path is compared, which proves that the library was looked for beside the moved
    // module.
    EXPECT_NE(run.output.find("it could not load " + (dir / "qvTscaleRes.dll").string() + ": there is no such file"),
              std::string::npos)
        << run.output;
}
