// The fault registry: which call fails, how calls are counted, and the --fault option.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "hostsim/faults/fault_option.h"
#include "hostsim/faults/faults.h"

namespace {

using qvsim::Fault;

// The registry's state outlives a single test, so the tests drive it directly through armFault,
// countFaultCalls and faultHit and rely on this fixture to clear it. Counting and firing are
// checked first by hand, then the kind names and the option parser that turns text into an armed
// fault, and last the same option on the real host program, run as a separate process.
class FaultRegistry : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a fault left armed halfway through a test cannot fire
    // in the next one.
    void TearDown() override { qvsim::disarmFaults(); }
};

// Armed for the third GetDist: calls one and two pass, the GetKword between them advances only its
// own count, call three fails and call four passes, which gives the final counts 4 and 1.
TEST_F(FaultRegistry, TheNthCallOfTheArmedKindFailsOnce)
{
    EXPECT_FALSE(qvsim::faultHit(Fault::GetDist)) << "nothing armed";
    qvsim::armFault(Fault::GetDist, 3);
    EXPECT_FALSE(qvsim::faultHit(Fault::GetDist));
    EXPECT_FALSE(qvsim::faultHit(Fault::GetKword)) << "another kind counts but never fails";
    EXPECT_FALSE(qvsim::faultHit(Fault::GetDist));
    EXPECT_FALSE(qvsim::faultFired());
    EXPECT_TRUE(qvsim::faultHit(Fault::GetDist));
    EXPECT_TRUE(qvsim::faultFired());
    EXPECT_FALSE(qvsim::faultHit(Fault::GetDist)) << "once";
    EXPECT_EQ(qvsim::faultCalls(Fault::GetDist), 4);
    EXPECT_EQ(qvsim::faultCalls(Fault::GetKword), 1);

    qvsim::armFault(Fault::Close, 1);  // a new arming counts from zero and forgets the old
    EXPECT_EQ(qvsim::faultCalls(Fault::GetDist), 0);
    EXPECT_FALSE(qvsim::faultFired());
    EXPECT_TRUE(qvsim::faultHit(Fault::Close));

    // Disarming also drops the count the Close above had reached, so a caller that wants the
    // counts has to read them first.
    qvsim::disarmFaults();
    EXPECT_FALSE(qvsim::faultHit(Fault::Close));
    EXPECT_EQ(qvsim::faultCalls(Fault::Close), 0) << "disarmed counts nothing";
}

TEST_F(FaultRegistry, CountingAloneFailsNothing)
{
    qvsim::countFaultCalls();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(qvsim::faultHit(Fault::OpenForRead));
    EXPECT_EQ(qvsim::faultCalls(Fault::OpenForRead), 5);
    EXPECT_FALSE(qvsim::faultFired());
}

TEST_F(FaultRegistry, CallsTheHostMakesInsideACallAreNotTheModules)
{
    // Armed for the very first call, so a hit counted under either guard would use up the fault
    // and the last check, made outside both guards, would not fail as expected.
    qvsim::armFault(Fault::GetXelName, 1);
    {
        const qvsim::HostInternalCalls inside;
        EXPECT_FALSE(qvsim::faultHit(Fault::GetXelName));
        {
            const qvsim::HostInternalCalls deeper;
            EXPECT_FALSE(qvsim::faultHit(Fault::GetXelName));
        }
    }
    EXPECT_EQ(qvsim::faultCalls(Fault::GetXelName), 0);
    EXPECT_TRUE(qvsim::faultHit(Fault::GetXelName));
}

TEST_F(FaultRegistry, EveryKindHasANameThatReadsBack)
{
    for (int k = 0; k < qvsim::kFaultKinds; ++k) {
        const Fault kind = static_cast<Fault>(k);
        Fault back{};
        ASSERT_TRUE(qvsim::faultFromName(qvsim::faultName(kind), back)) << qvsim::faultName(kind);
        EXPECT_EQ(back, kind);
    }
}

// One option text and its expected outcome; errorPart is looked for anywhere in the message, so a
// case pins down the reason for a refusal and not the whole wording.
struct OptionCase {
    const char* text;
    bool accepted;
    const char* errorPart;  // for a refused option
};

TEST_F(FaultRegistry, TheFaultOptionArmsOrSaysWhatIsWrong)
{
    // The first two show that the case of a kind's name does not matter. ":1" has a colon but an
    // empty name, so it is refused for its kind, not its form. The last number is too large for a
    // 64-bit integer and must be refused, not wrapped or clipped.
    const OptionCase cases[] = {
        {"OpenForWrite:3", true, ""},
        {"openforwrite:1", true, ""},
        {"OpenForWrite", false, "KIND:N"},
        {"", false, "KIND:N"},
        {"Nothing:1", false, "no kind of host call is named \"Nothing\""},
        {":1", false, "no kind"},
        {"GetDist:", false, "whole number from 1"},
        {"GetDist:0", false, "whole number from 1"},
        {"GetDist:-2", false, "whole number from 1"},
        {"GetDist:+2", false, "whole number from 1"},
        {"GetDist: 2", false, "whole number from 1"},
        {"GetDist:2x", false, "whole number from 1"},
        {"GetDist:1.5", false, "whole number from 1"},
        {"GetDist:99999999999999999999999", false, "whole number from 1"},
    };
    for (const OptionCase& c : cases) {
        // Clears what an earlier accepted case armed, so that the check after a refusal sees only
        // what this text did.
        qvsim::disarmFaults();
        std::string error;
        EXPECT_EQ(qvsim::parseFaultOption(c.text, error), c.accepted) << "\"" << c.text << "\": " << error;
        if (c.accepted) {
            EXPECT_TRUE(error.empty()) << c.text;
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << "\"" << c.text << "\": " << error;
            EXPECT_FALSE(qvsim::faultHit(Fault::GetDist)) << "a refused option arms nothing: " << c.text;
        }
    }
    // The number has to reach the registry as well: with 2, the first SSName passes and the second
    // fails.
    qvsim::disarmFaults();
    std::string error;
    ASSERT_TRUE(qvsim::parseFaultOption("SSName:2", error));
    EXPECT_FALSE(qvsim::faultHit(Fault::SSName));
    EXPECT_TRUE(qvsim::faultHit(Fault::SSName));
}

// The host program: --fault reaches the module's failure handling end to end.
TEST_F(FaultRegistry, TheHostProgramTakesTheOption)
{
    const std::string bin = QVHX_BIN_DIR;
    const std::string dir = ::testing::TempDir();
    // The process id keeps test programs running side by side from overwriting each other's script
    // and output.
    const std::string stem = dir + "/fault_option_" + std::to_string(::getpid());
    const std::string script = stem + ".scr";
    const std::string out = stem + ".out";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the host program reads it.
    std::ofstream(script) << "SCALETEXT\nALL\n\n\n5\n";
    auto run = [&](const std::string& option) {
        const std::string command = bin + "/qvhost --strict --keep-going --load " + bin + "/qvTscale.crx " + option +
                                    " --script " + script + " " + QVTEST_FIXTURES_DIR "/faults_every_kind.json > " +
                                    out + " 2>&1";
        // Waits for the program to end, so the output file is complete when read; the status is in
        // wait format, hence WEXITSTATUS below.
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return std::make_pair(WEXITSTATUS(status), text.str());
    };
    // This script makes exactly one GetDist call, so 1 hits it and 2, used further down, lies just
    // past the last.
    const auto [code, text] = run("--fault GetDist:1");
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("Unknown error in UI_getValue."), std::string::npos) << text;
    EXPECT_EQ(text.find("scaled"), std::string::npos) << "nothing is scaled: " << text;
    EXPECT_NE(text.find("qvhost: --fault GetDist:1: the call was reached and failed."), std::string::npos) << text;

    // A fault past the last call is said to be so: such a run proves nothing.
    const auto [unreachedCode, unreached] = run("--fault GetDist:2");
    EXPECT_EQ(unreachedCode, 0) << unreached;
    EXPECT_NE(unreached.find("qvhost: --fault GetDist:2: the call was not reached: GetDist was called 1 time."),
              std::string::npos)
        << unreached;
    EXPECT_NE(unreached.find("text object(s) scaled."), std::string::npos) << unreached;

    // A refused option ends with exit code 2, whereas a fault that fires or is never reached still
    // gives 0.
    const auto [badCode, badText] = run("--fault GetDist:zero");
    EXPECT_EQ(badCode, 2) << badText;
    EXPECT_NE(badText.find("whole number from 1"), std::string::npos) << badText;
}

}  // namespace
