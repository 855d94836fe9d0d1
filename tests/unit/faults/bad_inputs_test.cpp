// Bad input of every sort: each is refused with a message the user can act on, and
// nothing is lost. Malformed numbers and points, NaN and infinity, answers and texts
// longer than any buffer, a script that ends while a prompt waits, a drawing that
// cannot be saved.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "fault_run.h"
#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/console.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "scenarios.h"
#include "tests/support/host_fixture.h"

namespace faults_test {
namespace {

namespace fs = std::filesystem;

// Feeds bad answers, numbers, scripts and files to the host and checks the message, the drawing
// afterwards and that nothing is still held. Most tests run a command in this process through
// runCommand, which returns the transcript, the held counts and the resulting drawing. Where a bad
// answer should be harmless, the same script without it is run as well, and both drawings must
// agree. The tests that need exit codes or real files start the qvhost program through the shell
// instead, in a folder of their own.
class BadInputs : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadModuleOnce();
    }
};

// Counts matches that do not overlap, as the search goes on behind each match: "aa" is found twice
// in "aaaa". The part must not be empty, or the search would never move on.
int occurrences(const std::wstring& text, const std::wstring& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Adds one non-fatal failure per difference, so a single run shows them all and the loops in the
// tests carry on with their next case.
void expectSameDrawing(const DrawingState& actual, const DrawingState& expected, const std::string& what)
{
    for (const std::string& difference : drawingDifferences(actual, expected))
        ADD_FAILURE() << what << ": " << difference;
}

// ---- answers the host refuses -----------------------------------------------------

struct RefusedAnswer {
    const char* name;
    std::vector<std::wstring> lines;  // the answer (a point may take two lines)
    const wchar_t* refusal;           // the host's message for it
};

TEST_F(BadInputs, AnswersThatAreNoUsableLengthAreRefusedAndAskedAgain)
{
    const wchar_t* const kNotALength = L"Requires a distance, two points, or an option keyword.";
    // Each answer stands where SCALETEXT asks for the height. The two far points are each valid
    // alone, but the distance between them is 2e308, past the largest double of about 1.8e308.
    const std::vector<RefusedAnswer> cases = {
        {"words", {L"abc"}, kNotALength},
        {"two decimal points", {L"1..5"}, kNotALength},
        {"a sign alone", {L"-"}, kNotALength},
        {"beyond the largest double", {L"1e999"}, kNotALength},
        {"beyond the largest double, negative", {L"-1e999"}, kNotALength},
        {"NaN", {L"nan"}, kNotALength},
        {"NaN in capitals", {L"NAN"}, kNotALength},
        {"infinity", {L"inf"}, kNotALength},
        {"infinity spelt out", {L"-infinity"}, kNotALength},
        {"a fraction over zero", {L"1/0"}, kNotALength},
        {"hexadecimal", {L"0x10"}, kNotALength},
        {"zero", {L"0"}, L"Value must be positive and nonzero."},
        {"negative", {L"-2"}, L"Value must be positive and nonzero."},
        {"four coordinates", {L"1,2,3,4"}, kNotALength},
        {"a coordinate missing", {L"1,"}, kNotALength},
        {"an empty coordinate", {L"1,,2"}, kNotALength},
        {"a NaN coordinate", {L"nan,0"}, kNotALength},
        {"an infinite coordinate", {L"inf,0,0"}, kNotALength},
        {"two points too far apart for a double", {L"1e308,0", L"-1e308,0"}, kNotALength},
        {"a hundred thousand digits", {std::wstring(100000, L'9')}, kNotALength},
        {"a hundred thousand letters", {std::wstring(100000, L'x')}, kNotALength},
        {"control characters", {L"\x01\x02\x7f"}, kNotALength},
    };
    // The yardstick for all cases: the same command given just the good height.
    const CommandScript good{L"SCALETEXT", {L"ALL", L"", L"", L"5"}};
    const RunOutcome clean = runCommand(kFaultFixture, good, std::nullopt);
    for (const RefusedAnswer& c : cases) {
        // The refused answer goes in before the good height of 5. If the host refuses it whole and
        // asks again, 5 is taken as usual and the drawing matches the clean run; if any part of it
        // stayed in the input, the later answers would shift.
        CommandScript script{L"SCALETEXT", {L"ALL", L"", L""}};
        script.input.insert(script.input.end(), c.lines.begin(), c.lines.end());
        script.input.push_back(L"5");
        const RunOutcome run = runCommand(kFaultFixture, script, std::nullopt);
        EXPECT_EQ(occurrences(run.transcript, c.refusal), 1) << c.name << "\n" << qvsim::toUtf8(run.transcript);
        // Once for the first question and once after the refusal. An answer of two lines must also
        // count as one refusal, not two.
        EXPECT_EQ(occurrences(run.transcript, L"Specify new model height"), 2) << c.name << ": asked again once";
        EXPECT_TRUE(run.held.allZero()) << c.name << ": " << run.held.describe();
        expectSameDrawing(run.after, clean.after, c.name);
    }
}

TEST_F(BadInputs, OverlongAnswersAtEveryPromptAreRefusedWhole)
{
    const std::wstring overlong(100000, L'M');  // a keyword's letters, far past every buffer
    // The overlong answer is put before valid ones at keyword, point and number prompts, so each
    // refusal must lead back to the same prompt for the next answer to fit.
    const std::vector<CommandScript> scripts = {
        {L"JUSTIFYTEXT", {L"ALL", L"", overlong, L"MC"}},
        {L"SCALETEXT", {L"ALL", L"", overlong, L"", overlong, L"Scale", overlong, L"Reference", overlong, L"2",
                        overlong, L"5"}},
        {L"SCALETEXT", {L"ALL", L"", L"", L"Match", overlong, L"152,48"}},
    };
    for (const CommandScript& script : scripts) {
        CommandScript plain = script;
        // Taking out the overlong answers leaves the script a user would have typed: ALL, an empty
        // line, overlong, MC becomes ALL, an empty line, MC.
        std::erase(plain.input, overlong);
        const RunOutcome clean = runCommand(kFaultFixture, plain, std::nullopt);
        const RunOutcome run = runCommand(kFaultFixture, script, std::nullopt);
        // The number of answers tells the two SCALETEXT scripts apart in a failure message: 12
        // against 6.
        const std::string what = qvsim::toUtf8(script.command) + " with " + std::to_string(script.input.size()) + " answers";
        EXPECT_TRUE(run.held.allZero()) << what << ": " << run.held.describe();
        EXPECT_EQ(run.transcript.find(L"Error:"), std::wstring::npos) << what;
        expectSameDrawing(run.after, clean.after, what);
    }
}

// Every sized answer of the host is cut and terminated; nothing is written past `size`.
TEST_F(BadInputs, SizedAnswersAreCutAndNeverOverflow)
{
    captureConsole();
    constexpr wchar_t kGuard = L'\x2603';
    for (std::size_t size : {1u, 2u, 3u, 8u}) {
        // The buffer is four characters longer than the host is told, and filled with a character
        // that occurs in none of the answers. A write past the end therefore shows up at
        // buffer[size] without leaving the vector.
        std::vector<wchar_t> buffer(size + 4, kGuard);
        qvedInitGet(0, L"Existing Left _ Existing Left");
        qvsim::pushInput(L"Existing");
        ASSERT_EQ(qvedGetKword(L"? ", buffer.data(), size), ResultNormal) << size;
        // "Existing" needs nine places with its terminator, so each size here cuts it: 1 gives an
        // empty text, 2 gives "E" and 8 gives "Existin".
        EXPECT_EQ(std::wstring(buffer.data()), std::wstring(L"Existing").substr(0, size - 1)) << size;
        EXPECT_EQ(buffer[size], kGuard) << "GetKword wrote past " << size;

        std::fill(buffer.begin(), buffer.end(), kGuard);
        // No new input is pushed: GetInput is asked about the answer already given, and its length
        // must follow the same cut.
        ASSERT_EQ(qvedGetInput(buffer.data(), size), ResultNormal) << size;
        EXPECT_EQ(std::wcslen(buffer.data()), std::min<std::size_t>(size - 1, 8)) << size;
        EXPECT_EQ(buffer[size], kGuard) << "GetInput wrote past " << size;

        std::fill(buffer.begin(), buffer.end(), kGuard);
        // The number has nine digits before its point, so its text is longer than the seven
        // characters that the largest size leaves room for, and each size must be filled
        // completely.
        ASSERT_EQ(qvdbRToS(123456789.125, 2, 8, buffer.data(), size), ResultNormal) << size;
        EXPECT_EQ(std::wcslen(buffer.data()), size - 1) << size;
        EXPECT_EQ(buffer[size], kGuard) << "RToS wrote past " << size;
    }
    // With a size of 0 not even a terminator may be written, so the guard must survive. The calls
    // after it have room, and must fail because of the value alone.
    wchar_t untouched[2] = {kGuard, kGuard};
    EXPECT_EQ(qvdbRToS(1.0, 2, 2, untouched, 0), ResultError) << "no room even for the terminator";
    EXPECT_EQ(untouched[0], kGuard);
    EXPECT_EQ(qvdbRToS(std::numeric_limits<double>::quiet_NaN(), 2, 2, untouched, 2), ResultError);
    EXPECT_EQ(qvdbRToS(-std::numeric_limits<double>::infinity(), 2, 2, untouched, 2), ResultError);
    qvsim::resetInput();
}

// Numbers at the edge of a double in every unit mode, and integer variables given
// numbers no integer holds (regression cases of the script fuzzer).
TEST_F(BadInputs, NumbersPastWhatTheirFormHoldsAreShownWholeOrRefused)
{
    // The values are a very large number, the largest negative double, a whole number just past
    // 2^53, where doubles no longer hold each integer, and the smallest number above zero. The
    // digits are not compared: the call must succeed with some text that does not contain "nan".
    for (int unit = 1; unit <= 5; ++unit)
        for (double value : {1e300, -1.7976931348623157e308, 9.007199254740993e15, 4.9e-324}) {
            wchar_t text[128] = L"";
            EXPECT_EQ(qvdbRToS(value, unit, 8, text, std::size(text)), ResultNormal) << unit << " " << value;
            EXPECT_GT(std::wcslen(text), 0u) << unit << " " << value;
            EXPECT_EQ(std::wstring(text).find(L"nan"), std::wstring::npos) << unit << " " << value;
        }
    // 1e18 would still fit a 64-bit integer, which reaches about 9.2e18, so the refusal must come
    // from a narrower range. NaN needs care of its own, as it compares false with both ends of a
    // range.
    for (const wchar_t* huge : {L"1e308", L"-1e308", L"1e18", L"nan"}) {
        std::wstring error;
        EXPECT_FALSE(qvsim::setSysvarFromText(L"LUNITS", huge, error)) << qvsim::toUtf8(huge);
        EXPECT_FALSE(error.empty()) << qvsim::toUtf8(huge);
    }
}

TEST_F(BadInputs, NoCommandWritesANumberThatIsNotFinite)
{
    // Factors that overflow every coordinate, or that shrink every size to nothing.
    for (const wchar_t* factor : {L"1e300", L"1e-300", L"1.7976931348623157e308", L"4.9e-324"}) {
        // A height of 2.5 times 1.7976931348623157e308 passes the largest double and would become
        // infinity. The command may refuse the factor or finish; the test asks just for finite
        // numbers and a drawing that can still be read back.
        const RunOutcome run =
            runCommand(kFaultFixture, {L"SCALETEXT", {L"ALL", L"", L"MC", L"Scale", factor}}, std::nullopt);
        const std::string what = "scale factor " + qvsim::toUtf8(factor);
        EXPECT_TRUE(run.held.allZero()) << what << ": " << run.held.describe();
        EXPECT_FALSE(run.after.entities.empty()) << what << ": the drawing must still save";
        for (const auto& [handle, state] : run.after.entities)
            for (const auto& [field, value] : state.fields)
                if (const double* x = std::get_if<double>(&value)) {
                    EXPECT_TRUE(std::isfinite(*x)) << what << ": " << handle << " " << field;
                }
    }
}

// Texts as far out as a double reaches: a change that would carry a point past the
// largest double is refused, and the drawing stays one that saves and loads.
TEST_F(BadInputs, TextsAtTheEdgeOfTheNumbersStaySavable)
{
    const char* const kFar = "faults_far_texts.json";
    // Both commands are covered, with growing and shrinking factors and a huge height, because
    // moving the alignment point can overflow a coordinate just as scaling can.
    const std::vector<CommandScript> scripts = {
        {L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}},
        {L"JUSTIFYTEXT", {L"ALL", L"", L"Fit"}},
        {L"SCALETEXT", {L"ALL", L"", L"", L"Scale", L"2"}},
        {L"SCALETEXT", {L"ALL", L"", L"TR", L"Scale", L"0.5"}},
        {L"SCALETEXT", {L"ALL", L"", L"", L"1e300"}},
    };
    for (const CommandScript& script : scripts) {
        const RunOutcome run = runCommand(kFar, script, std::nullopt);
        const std::string what = qvsim::toUtf8(script.command) + " " + qvsim::toUtf8(script.input.back());
        EXPECT_TRUE(run.held.allZero()) << what << ": " << run.held.describe();
        // There is no clean run to compare with here. The four texts of the fixture must all be
        // present afterwards, whether the change was made or refused.
        EXPECT_EQ(run.after.entities.size(), 4u) << what << ": the drawing must still save\n" << qvsim::toUtf8(run.transcript);
    }
}

// A zero may be written with an exponent; the JSON library alone reads "0e+200" as
// 3e+200 (a regression case of the drawing loader's fuzzer).
TEST_F(BadInputs, AZeroWrittenWithAnExponentReadsAsZero)
{
    // The fixture is edited as text, not as a loaded drawing, since the spelling of the zero is
    // what matters and would be lost once the number is parsed.
    std::ifstream in(std::string(QVTEST_FIXTURES_DIR) + "/" + kFaultFixture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    // Must match the fixture to the space and line break. The first match belongs to the entity
    // with handle 10, which is read back below; a change to the fixture's layout or order needs a
    // change here.
    const std::string position = "\"position\": [\n    10,\n    10,";
    ASSERT_NE(json.find(position), std::string::npos);
    for (const char* zero : {"0e+200", "-0.0e+300", "0E9", "0.000e-400"}) {
        std::string edited = json;
        edited.replace(edited.find(position), position.size(), std::string("\"position\": [\n    ") + zero + ",\n    10,");
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        ASSERT_TRUE(qvsim::loadDrawingString(edited, db, error)) << zero << ": " << error;
        DrawingState state = drawingState(*db);
        const auto& at = std::get<std::vector<double>>(state.entities["10"].fields["position"]);
        // Negative zero equals 0.0 in this comparison, so the signed spelling passes as well.
        EXPECT_EQ(at[0], 0.0) << zero;
    }
}

// ---- a script that ends while a prompt waits ----------------------------------------

TEST_F(BadInputs, AScriptEndingAtAnyPromptEndsTheCommandAsACancel)
{
    const std::wstring note = L"** The script ended while a prompt was waiting; the prompt is answered as a cancel. **";
    // The drawing as loaded, with no command run: a cancelled command must leave exactly this.
    const DrawingState original = ScratchDrawing(kFaultFixture).state();
    for (const Scenario& scenario : scenarios()) {
        // Cuts each scenario before every one of its answers: a script of four is run with 0, 1, 2
        // and 3 of them. The full script is left out, since it would not stop at a prompt.
        for (std::size_t kept = 0; kept < scenario.script.input.size(); ++kept) {
            CommandScript cut = scenario.script;
            cut.input.resize(kept);
            const std::string what = std::string(scenario.name) + " after " + std::to_string(kept) + " answers";
            const RunOutcome run = runCommand(kFaultFixture, cut, std::nullopt);
            // Exactly once, so the cancel must end the command and not lead to another prompt that
            // finds the script empty again.
            EXPECT_EQ(occurrences(run.transcript, note), 1) << what << "\n" << qvsim::toUtf8(run.transcript);
            EXPECT_EQ(run.transcript.find(L"Error:"), std::wstring::npos) << what;
            EXPECT_TRUE(run.held.allZero()) << what << ": " << run.held.describe();
            expectSameDrawing(run.after, original, what);
        }
    }
}

// ---- the host program: exit codes and files ---------------------------------------

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs qvhost through the shell; `limits` come first (ulimit and trap lines). What it
// prints goes to `out`.
ProgramRun runHost(const std::string& limits, const std::string& arguments, const std::string& out)
{
    const std::string bin = QVHX_BIN_DIR;
    // exec replaces bash with the host, so the limits set before it still apply and the status is
    // the host's own. The whole line stands in single quotes, so neither the limits nor the
    // arguments may contain one.
    const std::string command = "bash -c '" + limits + " exec " + bin + "/qvhost --strict --load " + bin +
                                "/qvTscale.crx " + arguments + "' > " + out + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // A host ended by a signal is reported as 128 plus the signal's number, as shells do: a
    // segmentation fault, signal 11, gives 139 and cannot be taken for one of the small exit codes
    // expected below.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BadInputsInAFolder : public BadInputs {
protected:
    void SetUp() override
    {
        BadInputs::SetUp();
        // The process id keeps parallel runs apart, and a folder left under the same name is
        // removed before the test starts.
        m_dir = fs::path(::testing::TempDir()) / ("bad_inputs_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_out = (fs::path(::testing::TempDir()) / ("bad_inputs_" + std::to_string(::getpid()) + ".out")).string();
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        fs::remove(m_out);
        BadInputs::TearDown();
    }
    // Writes the text and returns the path, replacing a file of that name. With an empty text it
    // writes nothing and just gives the path.
    fs::path file(const std::string& name, const std::string& text = {})
    {
        const fs::path p = m_dir / name;
        if (!text.empty())
            std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Sorted because a directory is listed in no fixed order, and the result is compared with a
    // fixed list.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ProgramRun runHost(const std::string& limits, const std::string& arguments) const
    {
        // The qualified name is needed: inside the class, plain runHost finds this member, which
        // takes two arguments, and hides the free function.
        return faults_test::runHost(limits, arguments, m_out);
    }
    fs::path m_dir;
    std::string m_out;  // beside the folder, so that the folder holds only what the host wrote
};

TEST_F(BadInputsInAFolder, TheHostProgramSaysTheScriptEndedAtAPrompt)
{
    // The empty line ends the selection, so the script runs out just as JUSTIFYTEXT asks for the
    // justification.
    const fs::path script = file("cut.scr", "JUSTIFYTEXT\nALL\n\n");
    const fs::path drawing = file("d.json", readFile(std::string(QVTEST_FIXTURES_DIR) + "/" + kFaultFixture));
    const ProgramRun run = runHost("", "--script " + script.string() + " --save " + drawing.string() + " " +
                                           drawing.string());
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("The script ended while a prompt was waiting"), std::string::npos) << run.output;
}

// Saving is refused part-way (the file size limit stops the write): the old file stays
// as it was, byte for byte, and no half-written file is left beside it.
TEST_F(BadInputsInAFolder, ADrawingThatCannotBeSavedKeepsTheOldFile)
{
    const std::string original = readFile(std::string(QVTEST_FIXTURES_DIR) + "/" + kFaultFixture);
    const fs::path drawing = file("d.json", original);
    // Saving is tried twice in one run: by the SAVE command in the script and by the --save option
    // once the script is done. Each has its own message below.
    const fs::path script = file("s.scr", "JUSTIFYTEXT\nALL\n\nMC\nSAVE\n");
    // A limit of 4 KiB: the fixture's saved form is larger. SIGXFSZ ignored, so the
    // write fails with an error instead of ending the program.
    const ProgramRun run = runHost("trap \"\" XFSZ; ulimit -f 4;", "--script " + script.string() + " --save " +
                                                                    drawing.string() + " " + drawing.string());
    // Guards the premise of the test: bash counts ulimit -f in blocks of 1024 bytes, so 4 means
    // 4096. With a smaller fixture the write could succeed and the test would prove nothing.
    ASSERT_GT(original.size(), 4096u);
    EXPECT_EQ(run.exitCode, 7) << run.output;
    EXPECT_NE(run.output.find("Cannot save: cannot write"), std::string::npos) << "the SAVE command: " << run.output;
    EXPECT_NE(run.output.find("qvhost: cannot save"), std::string::npos) << "the --save option: " << run.output;
    EXPECT_EQ(readFile(drawing), original) << "the old file must stay as it was";
    // The transcript lies outside the folder, so the list holds the two files written above and
    // whatever the host might have left there.
    EXPECT_EQ(entries(), (std::vector<std::string>{"d.json", "s.scr"})) << "nothing half-written left beside it";
}

TEST_F(BadInputsInAFolder, ADrawingWithANumberNoDoubleHoldsIsRefusedWhole)
{
    std::string text = readFile(std::string(QVTEST_FIXTURES_DIR) + "/" + kFaultFixture);
    const std::string height = "\"height\": 2.5";
    ASSERT_NE(text.find(height), std::string::npos);
    // The first two overflow a double. NaN and Infinity are not JSON numbers, "-0e" lacks the
    // digits of its exponent, and "1e-400x" has a letter after a number that is otherwise well
    // formed.
    for (const char* bad : {"1e999", "-1e999", "NaN", "Infinity", "-0e", "1e-400x"}) {
        // A fresh copy each time, so one bad height is tested at a time; the first height of 2.5
        // in the file is the one replaced.
        std::string broken = text;
        broken.replace(broken.find(height), height.size(), std::string("\"height\": ") + bad);
        const fs::path drawing = file("bad.json", broken);
        const fs::path script = file("s.scr", "JUSTIFYTEXT\nALL\n\nMC\n");
        const ProgramRun run = runHost("", "--script " + script.string() + " --save " + drawing.string() + " " +
                                               drawing.string());
        EXPECT_EQ(run.exitCode, 3) << bad << ": " << run.output;
        EXPECT_NE(run.output.find("bad.json:"), std::string::npos) << bad << ": names the file and line: " << run.output;
        // The drawing is also the target of --save, so a host that went on after the failed load
        // would have replaced this file.
        EXPECT_EQ(readFile(drawing), broken) << bad << ": a drawing that does not load is not overwritten";
    }
}

}  // namespace
}  // namespace faults_test
