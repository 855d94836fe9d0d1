// Every kind of fault is injected by some loop (a loop's run without the fault reaches a
// call of it), or is listed here as unreachable with the reason. The test fails when a
// listed kind becomes reachable (take it off the list: its loop now proves something)
// and when a kind stops being reached (a loop that injects nothing passes for nothing).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "file_scenarios.h"
#include "hostsim/base/console.h"
#include "scenarios.h"
#include "tests/support/host_fixture.h"
#include "toolkit_questions.h"

namespace faults_test {
namespace {

using qvsim::Fault;

// Kinds no loop can reach, and why. Empty while every kind is reached.
const std::map<Fault, const char*> kUnreachable = {};

class FaultCoverage : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadModuleOnce();
    }
};

// Which loops reach each kind: a loop counts only for the kinds it injects.
std::map<Fault, std::set<std::string>> reachingLoops()
{
    std::map<Fault, std::set<std::string>> reached;
    const auto note = [&](const std::array<long, qvsim::kFaultKinds>& calls, const std::vector<Fault>& injected,
                          const std::string& loop) {
        for (Fault kind : injected)
            if (calls[static_cast<std::size_t>(kind)] > 0)
                reached[kind].insert(loop);
    };
    for (const Scenario& scenario : scenarios())
        note(runCommand(kFaultFixture, scenario.script, std::nullopt).calls, commandKinds(),
             std::string("command ") + scenario.name);
    for (const Question& q : questions())
        for (const std::string& handle : kTexts) {
            ScratchDrawing drawing(kFaultFixture);
            const QvDbObjectId id = drawing.idOf(handle);
            qvsim::countFaultCalls();
            q.ask(id);
            std::array<long, qvsim::kFaultKinds> calls{};
            for (int k = 0; k < qvsim::kFaultKinds; ++k)
                calls[static_cast<std::size_t>(k)] = qvsim::faultCalls(static_cast<Fault>(k));
            qvsim::disarmFaults();
            note(calls, toolkitKinds(), std::string("toolkit ") + q.name);
        }
    for (const FileScenario& scenario : fileScenarios()) {
        ScratchFolder folder("fault_coverage");
        note(runFileCommand(folder, scenario, std::nullopt).calls, fileKinds(), std::string("file ") + scenario.name);
    }
    return reached;
}

TEST_F(FaultCoverage, EveryKindIsInjectedBySomeLoopOrListedAsUnreachable)
{
    const std::map<Fault, std::set<std::string>> reached = reachingLoops();
    for (int k = 0; k < qvsim::kFaultKinds; ++k) {
        const Fault kind = static_cast<Fault>(k);
        const auto loops = reached.find(kind);
        const bool isReached = loops != reached.end();
        const auto listed = kUnreachable.find(kind);
        if (listed != kUnreachable.end())
            EXPECT_FALSE(isReached) << qvsim::faultName(kind) << " is listed as unreachable (" << listed->second
                                    << ") yet " << *loops->second.begin()
                                    << " reaches it: take it off the list";
        else
            EXPECT_TRUE(isReached) << qvsim::faultName(kind)
                                   << " is reached by no loop: add a scenario that makes such a call, or list "
                                      "it as unreachable with the reason";
        if (isReached)
            std::cout << "[ coverage ] " << qvsim::faultName(kind) << ": " << loops->second.size() << " loop(s)"
                      << std::endl;
    }
}

}  // namespace
}  // namespace faults_test
