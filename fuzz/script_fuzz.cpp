// Fuzz target: a script typed into the host with the module loaded, on a fixture
// drawing with every text kind. The script's lines are commands and their answers, as
// a person types them; only the two commands and the host commands that touch no file
// (SETVAR, UCS, UNDO) are run.
//
// After every command nothing may be left held, and the drawing saves, and what it saves
// loads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/fonts.h"

namespace {

// More commands than this in one input add nothing the fuzzer cannot reach otherwise.
constexpr int kCommandsPerInput = 6;

std::string g_fixture;       // the fixture drawing's text
std::wstring g_transcript;   // the command line's output, dropped after each input

[[noreturn]] void broken(const char* what, const std::string& detail)
{
    std::string transcript = qvsim::toUtf8(g_transcript);
    for (char& c : transcript)
        if (c == '\0')
            c = '@';  // a script's null characters would end the text printed
    std::fprintf(stderr, "script: %s: %s\n--- transcript ---\n%s\n", what, detail.c_str(), transcript.c_str());
    std::abort();
}

std::wstring commandName(const std::wstring& line)
{
    std::wstring name;
    std::size_t i = line.find_first_not_of(L" \t");
    if (i == std::wstring::npos)
        return name;
    if (line[i] == L'_')
        ++i;
    for (; i < line.size() && !std::iswspace(line[i]); ++i)
        name += static_cast<wchar_t>(std::towupper(line[i]));
    return name;
}

bool mayRun(const std::wstring& name)
{
    return name == L"SCALETEXT" || name == L"JUSTIFYTEXT" || name == L"SETVAR" || name == L"UCS" ||
           name == L"UNDO" || name == L"U";
}

void savesAndLoadsAgain(const qvsim::Database& db, const std::wstring& command)
{
    std::string saved, error;
    if (!qvsim::saveDrawingString(db, saved, error))
        broken("the drawing cannot be saved", "after " + qvsim::toUtf8(command) + ": " + error);
    std::unique_ptr<qvsim::Database> again;
    if (!qvsim::loadDrawingString(saved, again, error, "fuzz-saved.json"))
        broken("the saved drawing does not load", "after " + qvsim::toUtf8(command) + ": " + error + "\n" + saved);
}

qvsim::HostSession& session()
{
    static qvsim::HostSession s(qvsim::HostOptions{});
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::ifstream in(QVHX_FUZZ_FIXTURE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    g_fixture = text.str();
    if (g_fixture.empty())
        broken("no fixture drawing", QVHX_FUZZ_FIXTURE);
    session();
    qvsim::setFontNoteSink([](const std::wstring&) {});
    std::string error;
    if (!qvsim::moduleLoader().load(QVHX_FUZZ_MODULE, error))
        broken("the module does not load", error);
    qvsim::setConsoleCapture(&g_transcript);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_transcript.clear();
    qvsim::resetInput();
    qvsim::resetTranscript();
    qvsim::resetSessionSysvars();
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingString(g_fixture, db, error, QVHX_FUZZ_FIXTURE))
        broken("the fixture does not load", error);
    qvsim::Document* doc =
        qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), QVHX_FUZZ_FIXTURE));

    // Bytes that are no UTF-8 reach the host as they would from a script file.
    qvsim::setScriptText(qvsim::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    for (int commands = 0; commands < kCommandsPerInput;) {
        const qvsim::Input in = qvsim::readInput(qvsim::kIdlePrompt);
        if (in.kind == qvsim::Input::End)
            break;
        if (in.kind != qvsim::Input::Line || !mayRun(commandName(in.text)))
            continue;
        ++commands;
        session().execute(in.text);
        if (!qvsim::accounting().allZero())
            broken("something is left held after a command", qvsim::accounting().describe());
        // A SAVE could come after any command: what it would write must load again.
        savesAndLoadsAgain(doc->database(), in.text);
    }
    qvsim::documentManager().close(doc);
    return 0;
}
