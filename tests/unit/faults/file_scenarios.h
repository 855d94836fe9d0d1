// The host commands that write files (SAVE, RENDER), run on a copy of the fixture in a
// folder of their own with or without a fault armed, and what came of each run.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "drawing_state.h"
#include "fault_run.h"
#include "loop_kinds.h"
#include "scratch_folder.h"

namespace faults_test {

struct FileScenario {
    const char* name;
    // The command line, with {dir} for the scratch folder.
    std::wstring line;
    // The file it writes, in the scratch folder; there beforehand with other contents.
    const char* target;
    bool picture;  // RENDER: "Cannot render: ", the fonts looked up afresh
};

const std::vector<FileScenario>& fileScenarios();

struct FileRunOutcome {
    std::wstring transcript;
    bool faultFired = false;
    qvsim::Accounting held;
    std::array<long, qvsim::kFaultKinds> calls{};
    DrawingState before;  // the drawing just before the command
    DrawingState after;
    std::string documentPath;  // the drawing's file name after the command
    std::string drawingPath;   // and before it
};

// Copies the fixture into `folder` as d.json (with an old picture and an old other.json
// beside it), opens it, and runs the scenario's command.
FileRunOutcome runFileCommand(const ScratchFolder& folder, const FileScenario& scenario,
                              const std::optional<ArmedFault>& fault);

// The command line with the folder put in.
std::wstring commandLine(const ScratchFolder& folder, const FileScenario& scenario);

}  // namespace faults_test
