// The idle command line of the host: host commands, module commands, undo snapshots
// and the leftover check after each command.
#include "hostsim/app/host_session.h"

#include <cwctype>
#include <sstream>

#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/app/registry.h"
#include "hostsim/app/ucs_command.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/render/render_svg.h"
#include "hostsim/base/text.h"

namespace qvsim {

namespace {

// Splits "NAME rest of line" into the name and the trimmed rest.
void splitCommand(const std::wstring& line, std::wstring& name, std::wstring& args)
{
    const std::wstring t = trim(line);
    const auto sp = t.find_first_of(L" \t");
    name = sp == std::wstring::npos ? t : t.substr(0, sp);
    args = sp == std::wstring::npos ? L"" : trim(t.substr(sp));
}

// A file argument may be quoted to hold blanks.
std::string fileArgument(const std::wstring& args)
{
    std::wstring a = trim(args);
    if (a.size() >= 2 && a.front() == L'"' && a.back() == L'"')
        a = a.substr(1, a.size() - 2);
    return toUtf8(a);
}

}  // namespace

HostSession::HostSession(HostOptions options) : m_options(options)
{
    registerHostCommands();
    // A font replaced by another is worth a line in the transcript, as hosts show it.
    setFontNoteSink([](const std::wstring& note) { consoleWrite(L"\n" + note); });
}

void HostSession::message(const std::wstring& text) { consoleWrite(L"\n" + text); }

int HostSession::run()
{
    while (!m_quit) {
        const Input in = readInput(kIdlePrompt);
        if (in.kind == Input::End)
            break;
        if (in.kind == Input::Cancel) {
            consoleWrite(L"\n*Cancel*");
            continue;
        }
        if (trim(in.text).empty())
            continue;
        if (!execute(in.text))
            break;
    }
    consoleWrite(L"\n");
    if (scriptEndedAtPrompt())
        setExitCode(kExitScriptEnded);
    return m_exitCode;
}

bool HostSession::execute(const std::wstring& line)
{
    std::wstring name, args;
    splitCommand(line, name, args);
    if (name.empty())
        return true;
    const std::wstring key = upper(name[0] == L'_' ? name.substr(1) : name);
    auto host = m_hostCommands.find(key);
    if (host != m_hostCommands.end()) {
        const bool goOn = host->second(args);
        if (!checkLeftovers(key))
            return false;
        return goOn && !m_quit;
    }
    if (commandStack().find(name)) {
        if (!args.empty()) {
            message(L"One input per line: give " + upper(name) + L" alone, then answer its prompts.");
            return true;
        }
        runModuleCommand(name, false);
        return !m_quit;
    }
    message(L"Unknown command \"" + upper(name) + L"\".  Press F1 for help.");
    return true;
}

void HostSession::runModuleCommand(const std::wstring& typedName, bool programCall)
{
    const RegisteredCommand* cmd = commandStack().find(typedName);
    Document* doc = currentDocument();
    if (!cmd) {
        message(L"Unknown command \"" + upper(typedName) + L"\".");
        return;
    }
    if (!doc) {
        message(L"No drawing is open: use NEW or OPEN first.");
        return;
    }
    beginCommand(doc->database());
    setCommandActive(true);
    setProgramCall(programCall);
    const std::wstring global = cmd->globalName;
    cmd->function();
    setProgramCall(false);
    setCommandActive(false);
    endCommand(doc->database());
    if (!checkLeftovers(global))
        m_quit = true;
}

bool HostSession::checkLeftovers(const std::wstring& commandName)
{
    const Accounting& counts = accounting();
    if (counts.allZero())
        return true;
    message(L"Warning: after " + commandName + L" the host still holds " +
            fromUtf8(counts.describe()) + L".");
    if (!m_options.strict)
        return true;
    setExitCode(kExitLeftovers);
    return false;
}

bool HostSession::openDrawing(const std::string& path, std::string& error)
{
    std::unique_ptr<Database> db;
    if (!loadDrawingFile(path, db, error))
        return false;
    documentManager().add(std::make_unique<Document>(std::move(db), path));
    return true;
}

void HostSession::newDrawing()
{
    documentManager().add(std::make_unique<Document>(makeEmptyDatabase(), std::string()));
}

bool HostSession::saveDrawing(const std::string& path, std::string& error)
{
    Document* doc = currentDocument();
    if (!doc) {
        error = "no drawing is open";
        return false;
    }
    const std::string target = path.empty() ? doc->path() : path;
    if (target.empty()) {
        error = "the drawing has no file name yet: SAVE file.json";
        return false;
    }
    if (!saveDrawingFile(doc->database(), target, error))
        return false;
    doc->setPath(target);
    return true;
}

bool HostSession::loadModule(const std::string& path, std::string& error)
{
    return moduleLoader().load(path, error);
}

bool HostSession::renderCurrent(const std::string& path, std::string& error)
{
    Document* doc = currentDocument();
    if (!doc) {
        error = "no drawing is open";
        return false;
    }
    return renderDrawingSvg(*doc, path, error);
}

void HostSession::registerHostCommands()
{
    auto& c = m_hostCommands;
    c[L"QUIT"] = [this](const std::wstring&) {
        m_quit = true;
        return false;
    };
    c[L"NEW"] = [this](const std::wstring&) {
        newDrawing();
        return true;
    };
    c[L"OPEN"] = [this](const std::wstring& args) {
        std::wstring a = args;
        if (a.empty()) {
            const Input in = readInput(L"\nEnter name of drawing to open: ");
            if (in.kind != Input::Line || trim(in.text).empty())
                return true;
            a = in.text;
        }
        std::string error;
        if (!openDrawing(fileArgument(a), error))
            message(L"Cannot open " + fromUtf8(fileArgument(a)) + L": " + fromUtf8(error));
        return true;
    };
    c[L"CLOSE"] = [this](const std::wstring&) {
        Document* doc = currentDocument();
        if (!doc)
            message(L"No drawing is open.");
        else
            documentManager().close(doc);
        return true;
    };
    c[L"SAVE"] = [this](const std::wstring& args) {
        std::string error;
        if (!saveDrawing(fileArgument(args), error))
            message(L"Cannot save: " + fromUtf8(error));
        else
            message(L"Saved " + fromUtf8(currentDocument()->path()) + L".");
        return true;
    };
    c[L"SWITCH"] = [this](const std::wstring& args) {
        Document* doc = documentManager().find(fileArgument(args));
        if (!doc)
            message(L"No open drawing \"" + args + L"\": DOCS lists them.");
        else
            documentManager().setCurrent(doc);
        return true;
    };
    c[L"DOCS"] = [this](const std::wstring&) {
        int i = 0;
        for (const auto& d : documentManager().all()) {
            ++i;
            message(std::to_wstring(i) + L"  " + d->fileName() +
                    (d.get() == currentDocument() ? L"  (current)" : L""));
        }
        if (i == 0)
            message(L"No drawing is open.");
        return true;
    };
    c[L"SETVAR"] = [this](const std::wstring& args) {
        std::wstring name, value;
        splitCommand(args, name, value);
        if (name.empty()) {
            const Input in = readInput(L"\nEnter variable name: ");
            if (in.kind != Input::Line)
                return true;
            name = trim(in.text);
        }
        if (value.empty()) {
            const Input in = readInput(L"\nEnter new value for " + upper(name) + L": ");
            if (in.kind != Input::Line)
                return true;
            value = trim(in.text);
        }
        std::wstring error;
        if (!setSysvarFromText(name, value, error))
            message(error);
        return true;
    };
    c[L"UCS"] = [this](const std::wstring& args) {
        Document* doc = currentDocument();
        if (!doc) {
            message(L"No drawing is open.");
            return true;
        }
        runUcsCommand(doc->database(), args);
        return true;
    };
    auto undo = [this](const std::wstring&) {
        Document* doc = currentDocument();
        if (!doc || !undoLastCommand(doc->database()))
            message(L"Nothing to undo.");
        else
            message(L"Undone.");
        return true;
    };
    c[L"UNDO"] = undo;
    c[L"U"] = undo;
    c[L"LOAD"] = [this](const std::wstring& args) {
        std::string error;
        if (!loadModule(fileArgument(args), error))
            message(L"Cannot load " + args + L": " + fromUtf8(error));
        return true;
    };
    c[L"UNLOAD"] = [this](const std::wstring& args) {
        std::string error;
        if (!moduleLoader().unload(fileArgument(args), error))
            message(L"Cannot unload " + args + L": " + fromUtf8(error));
        return true;
    };
    c[L"CALL"] = [this](const std::wstring& args) {
        const std::wstring name = trim(args);
        if (name.empty()) {
            message(L"CALL needs a command name: CALL SCALETEXT");
            return true;
        }
        runModuleCommand(name, true);
        return true;
    };
    c[L"RENDER"] = [this](const std::wstring& args) {
        Document* doc = currentDocument();
        std::wstring text;
        if (!doc)
            text = L"No drawing is open.";
        else
            renderCommand(*doc, args, text);
        message(text);
        return true;
    };
    c[L"HELP"] = [this](const std::wstring&) {
        message(L"Host commands: OPEN file, NEW, CLOSE, SAVE [file], SWITCH n|file, DOCS, UCS, "
                L"SETVAR name value, UNDO (U), LOAD module, UNLOAD module, CALL command, "
                L"RENDER file.svg [BOXES|NOBOXES] [BEFOREAFTER [n|ALL]], HELP, QUIT.");
        std::wstring list;
        for (const RegisteredCommand& cmd : commandStack().commands())
            list += (list.empty() ? L"" : L", ") + (cmd.localName.empty() ? cmd.globalName : cmd.localName);
        message(L"Module commands: " + (list.empty() ? std::wstring(L"none loaded") : list) + L".");
        return true;
    };
}

}  // namespace qvsim
