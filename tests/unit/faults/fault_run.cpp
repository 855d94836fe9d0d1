// Fresh drawings, the module loaded once, and one command run under a fault.
#include "fault_run.h"

#include <gtest/gtest.h>

#include <memory>

#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/files/drawing_file.h"

namespace faults_test {

namespace {

// Each run here opens its fixture anew through the document manager, sets up the input, and only
// then arms the registry, so that a count covers the command and not its preparation. Results are
// copied out before the document is closed.
std::string fixturePath(const std::string& name) { return std::string(QVTEST_FIXTURES_DIR) + "/" + name; }

// A fixture that cannot be loaded fails the test but is replaced by an empty database, so callers
// still get a document to work on. The manager takes ownership; the pointer is for use until
// close.
qvsim::Document* openFixture(const std::string& fixture)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingFile(fixturePath(fixture), db, error)) {
        ADD_FAILURE() << "fixture " << fixture << ": " << error;
        db = qvsim::makeEmptyDatabase();
    }
    return qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), fixturePath(fixture)));
}

}  // namespace

qvsim::HostSession& session()
{
    static qvsim::HostSession s(qvsim::HostOptions{});
    return s;
}

// After a failed load the flag stays false and the next call tries again. ASSERT_TRUE leaves only
// this function, so the caller carries on.
void loadModuleOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    std::string error;
    loaded = qvsim::moduleLoader().load(std::string(QVHX_BIN_DIR) + "/qvTscale.crx", error);
    ASSERT_TRUE(loaded) << error;
}

RunOutcome runCommand(const std::string& fixture, const CommandScript& script, const std::optional<ArmedFault>& fault)
{
    RunOutcome out;
    // Input, transcript, session variables and accounting are shared by all runs in the process;
    // leftovers from the previous run would show up in this one's outcome.
    qvsim::resetInput();
    qvsim::resetTranscript();
    qvsim::resetSessionSysvars();
    qvsim::accounting() = qvsim::Accounting{};
    qvsim::Document* doc = openFixture(fixture);
    qvsim::setConsoleCapture(&out.transcript);
    for (const std::wstring& line : script.input)
        qvsim::pushInput(line);

    if (fault)
        qvsim::armFault(fault->kind, fault->nth);
    else
        qvsim::countFaultCalls();
    session().runModuleCommand(script.command, false);
    // Read before disarmFaults, which clears the counts.
    out.faultFired = qvsim::faultFired();
    for (int k = 0; k < qvsim::kFaultKinds; ++k)
        out.calls[static_cast<std::size_t>(k)] = qvsim::faultCalls(static_cast<qvsim::Fault>(k));
    qvsim::disarmFaults();

    // Taken before the input is reset and the document closed, so that this cleanup cannot change
    // what the command is seen to hold.
    out.held = qvsim::accounting();
    qvsim::setConsoleCapture(nullptr);
    qvsim::resetInput();
    out.after = drawingState(doc->database());
    qvsim::documentManager().close(doc);
    return out;
}

ScratchDrawing::ScratchDrawing(const std::string& fixture) : m_doc(openFixture(fixture)) {}

ScratchDrawing::~ScratchDrawing() { qvsim::documentManager().close(static_cast<qvsim::Document*>(m_doc)); }

qvsim::Database& ScratchDrawing::db() const { return static_cast<qvsim::Document*>(m_doc)->database(); }

QvDbObjectId ScratchDrawing::idOf(const std::string& handle) const
{
    // Widens character by character, which is enough for plain ASCII handles.
    return qvsim::findEntityByHandle(db(), std::wstring(handle.begin(), handle.end()));
}

DrawingState ScratchDrawing::state() const { return drawingState(db()); }

// Trailing blanks and carriage returns are cut before the test for emptiness, so a line of spaces
// is dropped too. For "a\n" the first pass yields "a" and sets start to 2, the second finds an
// empty rest, and start becomes 3, which ends the loop.
std::vector<std::wstring> transcriptLines(const std::wstring& transcript)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start <= transcript.size()) {
        std::size_t end = transcript.find(L'\n', start);
        if (end == std::wstring::npos)
            end = transcript.size();
        std::wstring line = transcript.substr(start, end - start);
        while (!line.empty() && (line.back() == L' ' || line.back() == L'\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace faults_test
