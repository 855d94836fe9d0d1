// Fault loops over the toolkit's questions about every text of the fixture, RTEXT among
// them (the commands never reach an RTEXT's box, so its explode is tried here): under
// each failure a question answers false, or true with the same answer as without the
// failure. Nothing is left held and no object changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

#include "crxapps/tklib/utility.h"
#include "expected_messages.h"
#include "fault_run.h"
#include "hostsim/base/console.h"
#include "scenarios.h"
#include "tests/support/host_fixture.h"

namespace faults_test {
namespace {

using qvsim::Fault;

constexpr long kRunLimit = 20000;

// One question's answer: whether it succeeded and the numbers it gave.
struct Answer {
    bool ok = false;
    std::vector<double> numbers;
};

bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-9 * std::max(1.0, std::fabs(a[i]))))
            return false;
    return true;
}

void addPoint(std::vector<double>& out, const QvGePoint3d& p) { out.insert(out.end(), {p.x, p.y, p.z}); }

struct Question {
    const char* name;
    std::function<Answer(QvDbObjectId)> ask;
};

const std::vector<Question>& questions()
{
    static const std::vector<Question> all = {
        {"isTextObject", [](QvDbObjectId id) { return Answer{isTextObject(id), {}}; }},
        {"getTextHeight",
         [](QvDbObjectId id) {
             double h = 0.0;
             Answer a{getTextHeight(id, h), {}};
             a.numbers = {h};
             return a;
         }},
        {"getNestedTextHeight",
         [](QvDbObjectId id) {
             double h = 0.0;
             Answer a{getNestedTextHeight(id, QvGeMatrix3d::scaling(2.0), h), {}};
             a.numbers = {h};
             return a;
         }},
        {"getTextJustification",
         [](QvDbObjectId id) {
             int horz = -9, vert = -9;
             Answer a{getTextJustification(id, horz, vert), {}};
             a.numbers = {double(horz), double(vert)};
             return a;
         }},
        {"getTextCorners",
         [](QvDbObjectId id) {
             TextCorners c;
             Answer a{getTextCorners(id, c), {}};
             for (int i = 0; i < 4; ++i)
                 addPoint(a.numbers, c[i]);
             return a;
         }},
        {"qvtkGetJustPoint(existing)",
         [](QvDbObjectId id) {
             QvGePoint3d p;
             Answer a{qvtkGetJustPoint(id, -1, -1, p, true), {}};
             addPoint(a.numbers, p);
             return a;
         }},
        {"qvtkGetJustPoint(MR)",
         [](QvDbObjectId id) {
             QvGePoint3d p;
             Answer a{qvtkGetJustPoint(id, 2, 2, p, true), {}};
             addPoint(a.numbers, p);
             return a;
         }},
    };
    return all;
}

// The fixture's text objects of every kind, the RTEXT and the TEXT inside a block included.
const std::vector<std::string> kTexts = {"10", "11", "12", "13", "14", "15", "16", "21", "22", "30", "31", "40", "203"};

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
                if (answer.ok && clean.ok)
                    EXPECT_TRUE(sameNumbers(answer.numbers, clean.numbers))
                        << where << ": a failure answered as a success with other numbers";
                EXPECT_FALSE(answer.ok && !clean.ok) << where << ": succeeds only under a failure";
                for (const std::wstring& line : unexplainedLines(transcriptLines(output), {}, kind))
                    ADD_FAILURE() << where << ": " << qvsim::toUtf8(line);
                // A question may switch a text and back (qvtkGetJustPoint of another
                // justification); the loops over the commands judge those states.
                if (std::string(q.name) != "qvtkGetJustPoint(MR)") {
                    const DrawingState after = drawing.state();
                    for (const auto& [h, before] : original)
                        EXPECT_TRUE(sameState(after.at(h), before)) << where << ": " << h << " changed: "
                                                                    << describeDifference(after.at(h), before);
                }
                if (HasFailure())
                    return;
            }
        }
    }
    std::cout << "[ faults   ] toolkit questions / " << qvsim::faultName(kind) << ": " << injected << " injected runs"
              << std::endl;
}

// The kinds of call the toolkit makes (the command line's are the commands' to make).
const Fault kToolkitKinds[] = {Fault::OpenForRead, Fault::OpenForWrite, Fault::Close,  Fault::TransformBy,
                               Fault::Explode,     Fault::TextBox,      Fault::Trans,  Fault::EntGet,
                               Fault::GetXelName,  Fault::NewRb};

INSTANTIATE_TEST_SUITE_P(ToolkitKinds, ToolkitFaultLoop, ::testing::ValuesIn(kToolkitKinds),
                         [](const ::testing::TestParamInfo<Fault>& info) { return qvsim::faultName(info.param); });

}  // namespace
}  // namespace faults_test
