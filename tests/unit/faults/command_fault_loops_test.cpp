// Fault loops over both commands: for each kind of host call and N = 1, 2, ... the Nth
// call of that kind fails, until a run reaches no Nth call. Every run must end the
// command, print only what the module's failure handling gives for that failure (the
// counts of its summary as the drawing shows them), leave nothing held, add or remove
// no entity, leave the tables, variables, UCS and annotation scale alone, and leave each
// object, bit for bit, unchanged, as the run without the fault leaves it, or in a
// half-way state that the module's rules allow.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "expected_messages.h"
#include "fault_run.h"
#include "loop_kinds.h"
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

    struct Match {
        std::string state;    // empty when no state allowed matches
        bool scaled = false;  // the summary counts the object as scaled
    };

    // The state `actual` matches, and whether that state is one the command scaled.
    Match match(const std::string& handle, const EntityState& actual)
    {
        const EntityState& before = m_original.entities[handle];
        if (sameState(actual, before))
            return {"unchanged", false};
        if (sameState(actual, m_clean.entities[handle]))
            return {"as without the fault", scaledWithoutTheFault(handle)};
        for (const HalfChange& half : halfChanges(handle))
            if (sameState(actual, half.state))
                return {half.rule, half.scaled};
        return {};
    }

    // The run without the fault changed the object, and not merely as a rule allows of
    // an object left unscaled (switched to the base point's justification and back).
    bool scaledWithoutTheFault(const std::string& handle)
    {
        const EntityState& clean = m_clean.entities[handle];
        if (sameState(clean, m_original.entities[handle]))
            return false;
        for (const HalfChange& half : halfChanges(handle))
            if (!half.scaled && sameState(clean, half.state))
                return false;
        return true;
    }

    std::string explain(const std::string& handle, const EntityState& actual)
    {
        std::ostringstream os;
        os << "  now:      " << actual << "\n  before:   " << describeDifference(actual, m_original.entities[handle])
           << "\n  no fault: " << describeDifference(actual, m_clean.entities[handle]);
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
                for (HalfChange& h : rule(m_original.entities[handle]))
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

// The count a summary line of the run without the fault shows; 0 when it has none.
int cleanCount(const std::vector<std::wstring>& lines, const wchar_t* text)
{
    for (const std::wstring& line : lines)
        if (line.find(text) != std::wstring::npos)
            return std::stoi(line);
    return 0;
}

const wchar_t* const kScaledText = L" text object(s) scaled.";
const wchar_t* const kAnnotativeSkipped = L" annotative object(s) not scaled: use the Paper height option for them.";
const wchar_t* const kPlainSkipped =
    L" non-annotative object(s) not scaled: a paper height applies to annotative objects only.";

bool isAnnotative(const EntityState& e)
{
    auto it = e.fields.find("annotative");
    return it != e.fields.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}

// What the objects became in one run, as the summary counts them.
struct RunCounts {
    int scaled = 0;                   // objects scaled (the summary's first count)
    int annotativeScaledAsPlain = 0;  // annotative, read as plain under the failure and scaled
    int annotativeNotScaled = 0;      // annotative objects the run without the fault scales, left alone
    int scaledUnchanged = 0;          // objects counted as scaled that a scale leaves as they were
};

// The summary lines a run may show. The count of scaled objects is what the drawing
// shows (plus, at most, the objects a scale leaves as they were). A count of objects
// passed over cannot be read from the drawing (an object the failure kept the command
// from reaching is passed over without being counted), so any count from 1 up to what
// the failure can make of it is allowed.
std::set<std::wstring> allowedSummaries(Summary summary, const RunCounts& counts,
                                        const std::vector<std::wstring>& cleanLines)
{
    std::set<std::wstring> lines;
    if (summary == Summary::None)
        return lines;
    for (int n = std::max(counts.scaled, 1); n <= counts.scaled + counts.scaledUnchanged; ++n)
        lines.insert(std::to_wstring(n) + kScaledText);
    int mostSkipped = 0;
    const wchar_t* skipped = nullptr;
    if (summary == Summary::Height) {
        skipped = kAnnotativeSkipped;
        mostSkipped = cleanCount(cleanLines, kAnnotativeSkipped) - counts.annotativeScaledAsPlain;
    } else if (summary == Summary::PaperHeight) {
        skipped = kPlainSkipped;  // an annotative object that could not be read counts as plain
        mostSkipped = cleanCount(cleanLines, kPlainSkipped) + counts.annotativeNotScaled;
    }
    for (int n = 1; skipped && n <= mostSkipped; ++n)
        lines.insert(std::to_wstring(n) + skipped);
    return lines;
}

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
    if (clean.calls[static_cast<std::size_t>(kind)] == 0)
        GTEST_SKIP() << what << ": this command makes no call of this kind (FaultCoverage checks every kind)";
    const std::vector<std::wstring> cleanLines = transcriptLines(clean.transcript);
    for (const std::wstring& line : cleanLines)
        ASSERT_EQ(line.rfind(kErrorPrefix, 0), std::wstring::npos)
            << what << ": the run without a fault reports " << qvsim::toUtf8(line);

    const DrawingState original = ScratchDrawing(kFaultFixture).state();
    for (const std::string& difference : tableDifferences(clean.after, original))
        ADD_FAILURE() << what << ": the command itself changes more than its objects: " << difference;
    // Objects the command scales by a factor of 1 (a text of the very height matched)
    // count as scaled yet do not change: under a failure the drawing cannot tell
    // whether they were reached, so the count may be up to that many higher.
    AllowedStates allowed(scenario, original, clean.after);
    int scaledByCommand = 0;
    for (const auto& [handle, before] : original.entities)
        scaledByCommand += allowed.scaledWithoutTheFault(handle);
    const int scaledUnchanged = cleanCount(cleanLines, kScaledText) - scaledByCommand;
    if (scenario.summary != Summary::None) {
        ASSERT_GE(scaledUnchanged, 0) << what << ": the run without a fault counts fewer objects than it scales";
    }
    std::map<std::string, int> outcomes;  // how often an object ended in each allowed state
    long injected = 0;
    for (long n = 1; n <= kRunLimit; ++n) {
        const RunOutcome run = runCommand(kFaultFixture, scenario.script, ArmedFault{kind, n});
        if (!run.faultFired)
            break;
        ++injected;
        const std::string where = what + ":" + std::to_string(n);

        EXPECT_TRUE(run.held.allZero()) << where << ": the host still holds " << run.held.describe();
        for (const std::string& difference : tableDifferences(run.after, original))
            ADD_FAILURE() << where << ": " << difference;

        RunCounts counts;
        counts.scaledUnchanged = scaledUnchanged;
        for (const auto& [handle, before] : original.entities) {
            auto now = run.after.entities.find(handle);
            if (now == run.after.entities.end())
                continue;  // reported above
            const AllowedStates::Match match = allowed.match(handle, now->second);
            if (match.state.empty()) {
                ADD_FAILURE() << where << ": entity " << handle << " ended in a state no rule allows\n"
                              << allowed.explain(handle, now->second) << "\n--- transcript ---\n"
                              << qvsim::toUtf8(run.transcript);
                continue;
            }
            if (match.state != "unchanged" && match.state != "as without the fault")
                ++outcomes[match.state];
            const bool changedWithoutFault = allowed.scaledWithoutTheFault(handle);
            const bool scaled = match.scaled;
            counts.scaled += scaled;
            if (isAnnotative(before)) {
                counts.annotativeScaledAsPlain += scaled && !changedWithoutFault;
                counts.annotativeNotScaled += changedWithoutFault && !scaled;
            }
        }
        const std::set<std::wstring> summaries = allowedSummaries(scenario.summary, counts, cleanLines);
        for (const std::wstring& line : unexplainedLines(transcriptLines(run.transcript), cleanLines, kind, summaries))
            ADD_FAILURE() << where << ": a line the failure does not explain: " << qvsim::toUtf8(line)
                          << (isSummaryLine(line) ? " (the drawing shows " + std::to_string(counts.scaled) +
                                                        " object(s) scaled)"
                                                  : std::string())
                          << "\n--- transcript ---\n" << qvsim::toUtf8(run.transcript);
        if (HasFailure())
            break;  // one run's failures are enough to read
    }
    EXPECT_GT(injected, 0) << what << ": the run without the fault makes such calls, yet none failed";
    EXPECT_LT(injected, kRunLimit) << what << ": the calls never run out";

    std::cout << "[ faults   ] " << what << ": " << injected << " injected runs ("
              << clean.calls[static_cast<std::size_t>(kind)] << " calls without the fault)";
    for (const auto& [state, count] : outcomes)
        std::cout << "; " << count << "x " << state;
    std::cout << std::endl;
    RecordProperty("injected_runs", static_cast<int>(injected));
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<std::size_t, Fault>>& info)
{
    return std::string(scenarios()[std::get<0>(info.param)].name) + "_" + qvsim::faultName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, CommandFaultLoop,
                         ::testing::Combine(::testing::Range<std::size_t>(0, scenarios().size()),
                                            ::testing::ValuesIn(commandKinds())),
                         caseName);

}  // namespace
}  // namespace faults_test
