// Fault loops over both commands: for each kind of host call and N = 1, 2, ... the Nth
// call of that kind fails, until a run reaches no Nth call. Every run must end the
// command, print only what the module's failure handling gives for that failure, leave
// nothing held, and leave each object unchanged, as the run without the fault leaves it,
// or in a half-way state that the module's rules allow.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

#include "expected_messages.h"
#include "fault_run.h"
#include "hostsim/base/console.h"
#include "scenarios.h"
#include "tests/support/host_fixture.h"

namespace faults_test {
namespace {

using qvsim::Fault;

// Far more than any run makes of one kind; reaching it means a loop that never ends.
constexpr long kRunLimit = 20000;

// What each entity may end as: unchanged, as without the fault, or a half change. The
// half changes are made only for entities that turn out to need them.
class AllowedStates {
public:
    AllowedStates(const Scenario& scenario, DrawingState original, DrawingState clean)
        : m_scenario(scenario), m_original(std::move(original)), m_clean(std::move(clean))
    {
    }

    // The name of the state `actual` matches, or empty when it matches none.
    std::string match(const std::string& handle, const EntityState& actual)
    {
        const EntityState& before = m_original[handle];
        if (sameState(actual, before))
            return "unchanged";
        if (sameState(actual, m_clean[handle]))
            return "as without the fault";
        for (const HalfChange& half : halfChanges(handle))
            if (sameState(actual, half.state))
                return half.rule;
        return {};
    }

    std::string explain(const std::string& handle, const EntityState& actual)
    {
        std::ostringstream os;
        os << "  now:      " << actual << "\n  before:   " << describeDifference(actual, m_original[handle])
           << "\n  no fault: " << describeDifference(actual, m_clean[handle]);
        for (const HalfChange& half : halfChanges(handle))
            os << "\n  " << half.rule << ": " << describeDifference(actual, half.state);
        return os.str();
    }

    const DrawingState& original() const { return m_original; }

private:
    const std::vector<HalfChange>& halfChanges(const std::string& handle)
    {
        auto it = m_half.find(handle);
        if (it == m_half.end()) {
            std::vector<HalfChange> all;
            for (const HalfChangeRule& rule : m_scenario.rules)
                for (HalfChange& h : rule(m_original[handle]))
                    all.push_back(std::move(h));
            it = m_half.emplace(handle, std::move(all)).first;
        }
        return it->second;
    }

    const Scenario& m_scenario;
    DrawingState m_original;
    DrawingState m_clean;
    std::map<std::string, std::vector<HalfChange>> m_half;
};

class CommandFaultLoop : public qvtest::HostFixture,
                         public ::testing::WithParamInterface<std::tuple<std::size_t, Fault>> {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadModuleOnce();
    }
};

TEST_P(CommandFaultLoop, EveryFailureEndsWellAndChangesNothingHalfWay)
{
    const Scenario& scenario = scenarios()[std::get<0>(GetParam())];
    const Fault kind = std::get<1>(GetParam());
    const std::string what = std::string(scenario.name) + " / " + qvsim::faultName(kind);

    const RunOutcome clean = runCommand(kFaultFixture, scenario.script, std::nullopt);
    ASSERT_TRUE(clean.held.allZero()) << what << ": the run without a fault holds " << clean.held.describe();
    const std::vector<std::wstring> cleanLines = transcriptLines(clean.transcript);
    for (const std::wstring& line : cleanLines)
        ASSERT_EQ(line.rfind(kErrorPrefix, 0), std::wstring::npos)
            << what << ": the run without a fault reports " << qvsim::toUtf8(line);

    AllowedStates allowed(scenario, ScratchDrawing(kFaultFixture).state(), clean.after);
    std::map<std::string, int> outcomes;  // how often an object ended in each allowed state
    long injected = 0;
    for (long n = 1; n <= kRunLimit; ++n) {
        const RunOutcome run = runCommand(kFaultFixture, scenario.script, ArmedFault{kind, n});
        if (!run.faultFired)
            break;
        ++injected;
        const std::string where = what + ":" + std::to_string(n);

        EXPECT_TRUE(run.held.allZero()) << where << ": the host still holds " << run.held.describe();
        for (const std::wstring& line : unexplainedLines(transcriptLines(run.transcript), cleanLines, kind))
            ADD_FAILURE() << where << ": a line the failure does not explain: " << qvsim::toUtf8(line)
                          << "\n--- transcript ---\n" << qvsim::toUtf8(run.transcript);

        for (const auto& [handle, before] : allowed.original()) {
            auto now = run.after.find(handle);
            if (now == run.after.end()) {
                ADD_FAILURE() << where << ": entity " << handle << " is gone";
                continue;
            }
            const std::string state = allowed.match(handle, now->second);
            if (state.empty())
                ADD_FAILURE() << where << ": entity " << handle << " ended in a state no rule allows\n"
                              << allowed.explain(handle, now->second) << "\n--- transcript ---\n"
                              << qvsim::toUtf8(run.transcript);
            else if (state != "unchanged" && state != "as without the fault")
                ++outcomes[state];
        }
        if (HasFailure())
            break;  // one run's failures are enough to read
    }
    EXPECT_LT(injected, kRunLimit) << what << ": the calls never run out";

    std::cout << "[ faults   ] " << what << ": " << injected << " injected runs ("
              << clean.calls[static_cast<std::size_t>(kind)] << " calls without the fault)";
    for (const auto& [state, count] : outcomes)
        std::cout << "; " << count << "x " << state;
    std::cout << std::endl;
    RecordProperty("injected_runs", static_cast<int>(injected));
}

std::vector<Fault> everyKind()
{
    std::vector<Fault> kinds;
    for (int k = 0; k < qvsim::kFaultKinds; ++k)
        kinds.push_back(static_cast<Fault>(k));
    return kinds;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<std::size_t, Fault>>& info)
{
    return std::string(scenarios()[std::get<0>(info.param)].name) + "_" + qvsim::faultName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, CommandFaultLoop,
                         ::testing::Combine(::testing::Range<std::size_t>(0, scenarios().size()),
                                            ::testing::ValuesIn(everyKind())),
                         caseName);

}  // namespace
}  // namespace faults_test
