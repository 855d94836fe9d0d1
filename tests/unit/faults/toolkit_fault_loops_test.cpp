// Fault loops over the toolkit's questions about every text of the fixture, RTEXT among
// them (the commands never reach an RTEXT's box, so its explode is tried here): under
// each failure a question answers false, or true with the same answer as without the
// failure. Nothing is left held and no object changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <vector>

#include "crxapps/tklib/utility.h"
#include "expected_messages.h"
#include "fault_run.h"
#include "hostsim/base/console.h"
#include "scenarios.h"
#include "toolkit_questions.h"
#include "tests/support/host_fixture.h"

namespace faults_test {
namespace {

using qvsim::Fault;

constexpr long kRunLimit = 20000;

// Bit for bit: a failure that still answers must answer exactly what it would have.
bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
           });
}

class ToolkitFaultLoop : public qvtest::HostFixture, public ::testing::WithParamInterface<Fault> {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadModuleOnce();  // the module's reactor makes the scratch drawings a real session's
    }
};

TEST_P(ToolkitFaultLoop, AQuestionFailsOrAnswersAsWithoutTheFault)
{
    const Fault kind = GetParam();
    long injected = 0;
    for (const Question& q : questions()) {
        for (const std::string& handle : kTexts) {
            const std::string what = std::string(q.name) + " of " + handle + " / " + qvsim::faultName(kind);
            Answer clean;
            DrawingState original;
            {
                ScratchDrawing drawing(kFaultFixture);
                original = drawing.state();
                clean = q.ask(drawing.idOf(handle));
            }
            for (long n = 1; n <= kRunLimit; ++n) {
                ScratchDrawing drawing(kFaultFixture);
                const QvDbObjectId id = drawing.idOf(handle);
                std::wstring output;
                qvsim::setConsoleCapture(&output);
                qvsim::armFault(kind, n);
                const Answer answer = q.ask(id);
                const bool fired = qvsim::faultFired();
                qvsim::disarmFaults();
                qvsim::setConsoleCapture(nullptr);
                if (!fired)
                    break;
                ++injected;
                const std::string where = what + ":" + std::to_string(n);
                EXPECT_TRUE(qvsim::accounting().allZero()) << where << ": the host still holds "
                                                           << qvsim::accounting().describe();
                qvsim::accounting() = qvsim::Accounting{};
                if (answer.ok && clean.ok) {
                    EXPECT_TRUE(sameNumbers(answer.numbers, clean.numbers))
                        << where << ": a failure answered as a success with other numbers";
                }
                EXPECT_FALSE(answer.ok && !clean.ok) << where << ": succeeds only under a failure";
                for (const std::wstring& line : unexplainedLines(transcriptLines(output), {}, kind))
                    ADD_FAILURE() << where << ": " << qvsim::toUtf8(line);
                // A question may switch a text and back (qvtkGetJustPoint of another
                // justification); the loops over the commands judge those states.
                if (std::string(q.name) != "qvtkGetJustPoint(MR)") {
                    for (const std::string& difference : drawingDifferences(drawing.state(), original))
                        ADD_FAILURE() << where << ": " << difference;
                }
                if (HasFailure())
                    return;
            }
        }
    }
    EXPECT_GT(injected, 0) << qvsim::faultName(kind) << ": no question reaches a call of this kind";
    std::cout << "[ faults   ] toolkit questions / " << qvsim::faultName(kind) << ": " << injected << " injected runs"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(ToolkitKinds, ToolkitFaultLoop, ::testing::ValuesIn(toolkitKinds()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return qvsim::faultName(info.param); });

}  // namespace
}  // namespace faults_test
