// Running one command of the module on a fresh copy of a fixture drawing, with or without
// a fault armed, and what came of it: the transcript, what the host still holds, the
// calls made by kind, and the state of every entity afterwards.
#pragma once

#include <array>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "drawing_state.h"
#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/faults/faults.h"

namespace qvsim {
class Database;
class HostSession;
// Test names and failure messages show the kind by name.
inline void PrintTo(Fault kind, std::ostream* os) { *os << faultName(kind); }
}  // namespace qvsim

namespace faults_test {

// One session for the process: it registers the host commands once.
qvsim::HostSession& session();

// The module's file in the build's bin folder, loaded through the host's own loader once
// per process. Fails the running test when it cannot be loaded.
void loadModuleOnce();

// A command as a person types it: the command name, then one answer per line.
struct CommandScript {
    std::wstring command;
    std::vector<std::wstring> input;
};

struct ArmedFault {
    qvsim::Fault kind;
    long nth;
};

struct RunOutcome {
    std::wstring transcript;
    bool faultFired = false;
    qvsim::Accounting held;  // right after the command returned
    std::array<long, qvsim::kFaultKinds> calls{};
    DrawingState after;
};

// Opens tests/fixtures/<fixture> as the current drawing, runs the command with its input
// (what the command leaves unread is dropped), then closes the drawing. Without `fault`
// the calls are only counted.
RunOutcome runCommand(const std::string& fixture, const CommandScript& script,
                      const std::optional<ArmedFault>& fault);

// A fresh copy of a fixture as the current drawing for work through the host interface;
// closed again when it goes.
class ScratchDrawing {
public:
    explicit ScratchDrawing(const std::string& fixture);
    ~ScratchDrawing();
    ScratchDrawing(const ScratchDrawing&) = delete;
    ScratchDrawing& operator=(const ScratchDrawing&) = delete;

    qvsim::Database& db() const;
    QvDbObjectId idOf(const std::string& handle) const;
    DrawingState state() const;

private:
    void* m_doc = nullptr;  // the qvsim::Document
};

// The transcript's lines (split at line breaks, empty ones dropped).
std::vector<std::wstring> transcriptLines(const std::wstring& transcript);

}  // namespace faults_test
