// SAVE and RENDER on a scratch copy of the fixture, under a fault or not.
#include "file_scenarios.h"

#include <gtest/gtest.h>

#include <memory>

#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/app/host_session.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/fonts.h"
#include "scenarios.h"

namespace faults_test {

// The file fault loop uses positions in this list as test parameters and the names in its case
// names. The target must be the file the command line really writes: SAVE without a name goes to
// the opened d.json.
const std::vector<FileScenario>& fileScenarios()
{
    static const std::vector<FileScenario> all = {
        {"SaveInPlace", L"SAVE", "d.json", false},
        {"SaveAsAnotherFile", L"SAVE {dir}/other.json", "other.json", false},
        {"RenderOverAnOldPicture", L"RENDER {dir}/pic.svg", "pic.svg", true},
    };
    return all;
}

// Replaces the first {dir} only, 5 being its length; a line without it, such as plain SAVE, is
// returned unchanged.
std::wstring commandLine(const ScratchFolder& folder, const FileScenario& scenario)
{
    std::wstring line = scenario.line;
    const auto at = line.find(L"{dir}");
    if (at != std::wstring::npos)
        line.replace(at, 5, qvsim::fromUtf8(folder.path().string()));
    return line;
}

FileRunOutcome runFileCommand(const ScratchFolder& folder, const FileScenario& scenario,
                              const std::optional<ArmedFault>& fault)
{
    FileRunOutcome out;
    // All three files are written anew for each run, since an earlier run that succeeded has
    // replaced its target and the tests compare against the old contents.
    out.drawingPath = folder.write("d.json", ScratchFolder::read(std::string(QVTEST_FIXTURES_DIR) + "/" + kFaultFixture));
    folder.write("other.json", "{\"an\": \"older drawing\"}\n");
    folder.write("pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");

    qvsim::resetInput();
    qvsim::resetTranscript();
    qvsim::accounting() = qvsim::Accounting{};
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    // Returns with faultFired false and all counts zero, so a loop over N stops here instead of
    // repeating the failure.
    if (!qvsim::loadDrawingFile(out.drawingPath, db, error)) {
        ADD_FAILURE() << out.drawingPath << ": " << error;
        return out;
    }
    qvsim::Document* doc =
        qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), out.drawingPath));
    out.before = drawingState(doc->database());
    if (scenario.picture)
        qvsim::resetFontCache();  // so that the picture opens its fonts itself
    qvsim::setConsoleCapture(&out.transcript);
    // Armed only after the files are written, the drawing is loaded and its state recorded, so N
    // counts calls made by the command itself.
    if (fault)
        qvsim::armFault(fault->kind, fault->nth);
    else
        qvsim::countFaultCalls();
    session().execute(commandLine(folder, scenario));
    out.faultFired = qvsim::faultFired();
    for (int k = 0; k < qvsim::kFaultKinds; ++k)
        out.calls[static_cast<std::size_t>(k)] = qvsim::faultCalls(static_cast<qvsim::Fault>(k));
    qvsim::disarmFaults();
    qvsim::setConsoleCapture(nullptr);
    if (scenario.picture)
        qvsim::resetFontCache();  // a font that failed to open is not remembered past this run
    // State and path are copied while the document is still open; the manager owns it, and doc
    // must not be used after close.
    out.held = qvsim::accounting();
    out.after = drawingState(doc->database());
    out.documentPath = doc->path();
    qvsim::documentManager().close(doc);
    return out;
}

}  // namespace faults_test
