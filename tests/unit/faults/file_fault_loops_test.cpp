// Fault loops over the host commands that write files: for each step of a save (the
// temporary file's creation, a write, the flush, the rename) and for opening a font,
// and N = 1, 2, ..., the Nth such call fails, until a run reaches no Nth call. A failed
// save must say exactly what failed, keep the old file byte for byte, leave nothing
// beside it and keep the drawing and its file name as they were; a font that cannot be
// opened must not keep the picture from being drawn.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "file_scenarios.h"
#include "hostsim/base/console.h"
#include "tests/support/host_fixture.h"

namespace faults_test {
namespace {

using qvsim::Fault;

constexpr long kRunLimit = 1000;

// What a failed call of each kind makes the command say after "Cannot save: " (or
// "Cannot render: "); {path} is the file named on the command line, {target} the
// file written.
const std::map<Fault, std::string> kFailureText = {
    {Fault::SaveOpen, "cannot create a temporary file beside {target}: Permission denied"},
    {Fault::SaveWrite, "cannot write {path}: No space left on device"},
    {Fault::SaveFsync, "cannot flush to disk {path}: Input/output error"},
    {Fault::SaveRename, "cannot replace {path}: Input/output error"},
};

std::string filled(std::string text, const std::string& path)
{
    for (const char* key : {"{path}", "{target}"})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, std::string(key).size(), path);
    return text;
}

class FileFaultLoop : public qvtest::HostFixture,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, Fault>> {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadModuleOnce();
    }
};

TEST_P(FileFaultLoop, AFailedWriteSaysWhatFailedAndKeepsTheOldFile)
{
    const FileScenario& scenario = fileScenarios()[std::get<0>(GetParam())];
    const Fault kind = std::get<1>(GetParam());
    const std::string what = std::string(scenario.name) + " / " + qvsim::faultName(kind);
    ScratchFolder folder("file_faults");
    const std::string target = folder / scenario.target;
    const std::string success = scenario.picture ? "Picture written to " + target + "." : "Saved " + target + ".";

    const FileRunOutcome clean = runFileCommand(folder, scenario, std::nullopt);
    ASSERT_EQ(qvsim::toUtf8(clean.transcript), "\n" + success) << what << ": the run without a fault";
    EXPECT_TRUE(clean.held.allZero()) << what << ": " << clean.held.describe();
    const std::vector<std::string> entries = folder.entries();
    if (clean.calls[static_cast<std::size_t>(kind)] == 0)
        GTEST_SKIP() << what << ": this command makes no call of this kind (FaultCoverage checks every kind)";

    long injected = 0;
    for (long n = 1; n <= kRunLimit; ++n) {
        const FileRunOutcome run = runFileCommand(folder, scenario, ArmedFault{kind, n});
        const std::string old = ScratchFolder::read(std::string(QVTEST_FIXTURES_DIR) + "/faults_every_kind.json");
        if (!run.faultFired)
            break;
        ++injected;
        const std::string where = what + ":" + std::to_string(n);
        const std::string transcript = qvsim::toUtf8(run.transcript);
        EXPECT_TRUE(run.held.allZero()) << where << ": " << run.held.describe();
        for (const std::string& difference : drawingDifferences(run.after, run.before))
            ADD_FAILURE() << where << ": the drawing changed: " << difference;
        EXPECT_EQ(folder.entries(), entries) << where << ": nothing is left beside the file";

        if (kind == Fault::FontOpen) {
            // The picture is drawn all the same, with the font that stands in for one
            // that cannot be had, and the transcript says which font that was.
            EXPECT_NE(transcript.find(success), std::string::npos) << where << ": " << transcript;
            EXPECT_NE(transcript.find("Font \""), std::string::npos) << where << ": the font is named: " << transcript;
            const std::string picture = ScratchFolder::read(target);
            EXPECT_NE(picture.find("</svg>"), std::string::npos) << where << ": a whole picture";
            continue;
        }
        const std::string expected = std::string(scenario.picture ? "Cannot render: " : "Cannot save: ") +
                                     filled(kFailureText.at(kind), target);
        EXPECT_EQ(transcript, "\n" + expected) << where;
        EXPECT_EQ(run.documentPath, run.drawingPath) << where << ": a failed save keeps the drawing's file name";
        const std::string oldTarget = std::string(scenario.target) == "d.json" ? old
                                      : scenario.picture ? "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"
                                                         : "{\"an\": \"older drawing\"}\n";
        EXPECT_EQ(ScratchFolder::read(target), oldTarget) << where << ": the old file is kept byte for byte";
        if (HasFailure())
            break;
    }
    EXPECT_GT(injected, 0) << what << ": the run without the fault makes such calls, yet none failed";
    EXPECT_LT(injected, kRunLimit) << what << ": the calls never run out";
    std::cout << "[ faults   ] " << what << ": " << injected << " injected runs" << std::endl;
    RecordProperty("injected_runs", static_cast<int>(injected));
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<std::size_t, Fault>>& info)
{
    return std::string(fileScenarios()[std::get<0>(info.param)].name) + "_" + qvsim::faultName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(FileKinds, FileFaultLoop,
                         ::testing::Combine(::testing::Range<std::size_t>(0, fileScenarios().size()),
                                            ::testing::ValuesIn(fileKinds())),
                         caseName);

}  // namespace
}  // namespace faults_test
