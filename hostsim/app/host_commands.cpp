// The host commands: one table of names, aliases, usage and handlers.
#include "hostsim/app/host_commands.h"

#include "host/qved.h"
#include "hostsim/app/entity_listing.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/module_paths.h"
#include "hostsim/app/out_of_memory.h"
#include "hostsim/app/registry.h"
#include "hostsim/app/ucs_command.h"
#include "hostsim/base/console.h"
#include "hostsim/base/text.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/units_format.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/undo.h"
#include "hostsim/docs/documents.h"
#include "hostsim/render/render_svg.h"

namespace qvsim {

namespace {

// The outer trim keeps leading blanks from yielding an empty first word. "  LUNITS   2 " gives
// "LUNITS" and "2"; one word leaves rest empty, and a blank line leaves both empty. Blanks inside
// rest are kept.
void splitFirst(const std::wstring& line, std::wstring& first, std::wstring& rest)
{
    const std::wstring t = trim(line);
    const auto sp = t.find_first_of(L" \t");
    first = sp == std::wstring::npos ? t : t.substr(0, sp);
    rest = sp == std::wstring::npos ? L"" : trim(t.substr(sp));
}

// A file argument may be quoted to hold blanks.
std::string fileArgument(const std::wstring& args)
{
    // One pair of quotes is removed, and only when both ends have one: "my plan.json" in quotes
    // loses them, while a lone quote mark is too short and stays. Blanks just inside the quotes
    // are kept.
    std::wstring a = trim(args);
    if (a.size() >= 2 && a.front() == L'"' && a.back() == L'"')
        a = a.substr(1, a.size() - 2);
    return toUtf8(a);
}

// Numbers as the drawing shows distances (LUNITS, LUPREC), comma-separated.
std::wstring numbers(double x, double y, double z)
{
    std::wstring out;
    for (double v : {x, y, z}) {
        std::wstring t;
        // A value that formatLinear refuses is written by std::to_wstring, so three numbers come
        // out in every case.
        if (!formatLinear(v, linearUnits(), linearPrecision(), t))
            t = std::to_wstring(v);
        out += (out.empty() ? L"" : L",") + t;
    }
    return out;
}

// The break goes before the text, so each message starts on a fresh line whatever the prompt left
// behind.
void say(const std::wstring& text) { consoleWrite(L"\n" + text); }

std::wstring currentName()
{
    const Document* doc = currentDocument();
    return doc ? std::wstring(doc->fileName()) : std::wstring(L"no drawing");
}

// Asks for a missing argument; empty when the answer was Enter, a cancel or the end.
std::wstring askIfEmpty(const std::wstring& args, const std::wstring& prompt)
{
    if (!args.empty())
        return args;
    // Enter, a cancel and the end of input all come back as an empty string, so a handler needs
    // just one test to give up quietly.
    const Input in = readInput(prompt);
    return in.kind == Input::Line ? trim(in.text) : std::wstring();
}

void showVariable(const std::wstring& name)
{
    std::wstring value;
    // An unknown name goes through refuseInput rather than say, so that it counts as a refusal for
    // a session set to stop on errors.
    if (!sysvarAsText(name, value))
        refuseInput(L"\nUnknown system variable \"" + upper(name) + L"\".");
    else
        say(upper(name) + L" = " + value);
}

// LIST: the selected objects, one description each.
void listSelection()
{
    const Database* db = currentDatabase();
    if (!db) {
        say(L"No drawing is open.");
        return;
    }
    SelectionSet ss{};
    // Any result but ResultNormal, such as a cancelled selection, ends LIST before there is a set
    // to free.
    if (qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != ResultNormal)
        return;
    // The count starts at 0, so if the length cannot be had the loop is skipped and the set is
    // still freed below.
    std::int32_t n = 0;
    qvedSSLength(ss, &n);
    for (std::int32_t i = 0; i < n; ++i) {
        EntityName name{};
        // An entry that gives no name, or whose name resolves to no object, is skipped without
        // ending the list.
        if (qvedSSName(ss, i, name) != ResultNormal)
            continue;
        if (const QvDbImpObject* r = resolveEntityName(name))
            say(describeEntity(*db, *r));
    }
    // From the successful qvedSSGet on there is no early return, so this call is reached for each
    // set obtained.
    qvedSSFree(ss);
}

}  // namespace

const HostCommand* findHostCommand(const std::vector<HostCommand>& table, const std::wstring& name)
{
    // One leading "_" is dropped and the rest is put in upper case, so "_li" becomes "LI" and
    // finds LIST by its alias. The comparison is exact, which is why the names and aliases in the
    // table must be upper case. The pointer returned points into the table and holds only while
    // the table is not changed.
    const std::wstring key = upper(!name.empty() && name[0] == L'_' ? name.substr(1) : name);
    for (const HostCommand& c : table) {
        if (c.name == key)
            return &c;
        for (const std::wstring& a : c.aliases)
            if (a == key)
                return &c;
    }
    return nullptr;
}

// The constructor calls this once to fill m_commands; execute and HELP then look entries up with
// findHostCommand. Handlers that capture this are stored in the session itself, so they rely on it
// staying at the same address. They get the arguments already trimmed and report their own
// results.
void HostSession::registerHostCommands()
{
    auto add = [this](std::wstring name, std::vector<std::wstring> aliases, std::wstring usage,
                      std::wstring summary, std::function<void(const std::wstring&)> handler) {
        // The braces fill HostCommand in the order of its fields, so the order here must follow
        // the struct.
        m_commands.push_back({std::move(name), std::move(aliases), std::move(usage), std::move(summary),
                              std::move(handler)});
    };

    add(L"OPEN", {}, L"OPEN file", L"opens a drawing file and makes it current (one already open becomes current)",
        [this](const std::wstring& args) {
            const std::wstring a = askIfEmpty(args, L"\nEnter name of drawing to open: ");
            if (a.empty())
                return;
            std::string error;
            // openDrawing may load the file or just switch to a drawing already open. Reading
            // currentName() afterwards gives the right name in both cases.
            if (!openDrawing(fileArgument(a), error))
                refuseInput(L"\nCannot open " + fromUtf8(fileArgument(a)) + L": " + fromUtf8(error));
            else
                say(L"Opened " + currentName() + L".");
        });
    add(L"NEW", {}, L"NEW", L"starts a new empty drawing and makes it current", [this](const std::wstring&) {
        newDrawing();
        say(L"New drawing " + currentName() + L" is current.");
    });
    add(L"CLOSE", {}, L"CLOSE", L"closes the current drawing (a changed one is offered for saving first)",
        [this](const std::wstring&) {
            Document* doc = currentDocument();
            if (!doc) {
                say(L"No drawing is open.");
                return;
            }
            // False means the user cancelled, a save did not succeed or the input ended; the
            // drawing then stays open and current.
            if (!mayDiscard(*doc))
                return;
            // The name is copied before close, since doc must not be used after it.
            // currentDocument() is then asked afresh to tell which drawing, if any, took its
            // place.
            const std::wstring name = doc->fileName();
            documentManager().close(doc);
            say(L"Closed " + name + L"; " +
                (currentDocument() ? currentName() + L" is current." : std::wstring(L"no drawing is open.")));
        });
    add(L"SAVE", {}, L"SAVE [file]", L"saves the current drawing (atomically: a failed save keeps the old file)",
        [this](const std::wstring& args) {
            std::string error;
            // With no argument the path is empty, and saveDrawing falls back to the drawing's own
            // path.
            if (!saveDrawing(fileArgument(args), error)) {
                say(L"Cannot save: " + fromUtf8(error));
                // A failed write is noted separately from refused input: the command was
                // understood, but its file was not written.
                noteFailedWrite();
            } else {
                // Success implies a current drawing, and saveDrawing has set its path to the file
                // just written, so this names the real target even for a bare SAVE.
                say(L"Saved " + fromUtf8(currentDocument()->path()) + L".");
            }
        });
    add(L"SWITCH", {}, L"SWITCH n|file", L"makes another open drawing current (DOCS lists them)",
        [](const std::wstring& args) {
            // The argument goes to the manager as typed, without a prompt when it is missing.
            Document* doc = documentManager().find(fileArgument(args));
            if (!doc) {
                refuseInput(L"\nNo open drawing \"" + args + L"\": DOCS lists them.");
                return;
            }
            documentManager().setCurrent(doc);
            say(currentName() + L" is current.");
        });
    add(L"DOCS", {}, L"DOCS", L"lists the open drawings; (changed) marks those not saved since they changed",
        [](const std::wstring&) {
            int i = 0;
            // Numbers start at 1 and follow the manager's own order, so they can shift when a
            // drawing is closed.
            for (const auto& d : documentManager().all()) {
                ++i;
                say(std::to_wstring(i) + L"  " + d->fileName() + (d->modified() ? L"  (changed)" : L"") +
                    (d.get() == currentDocument() ? L"  (current)" : L""));
            }
            if (i == 0)
                say(L"No drawing is open.");
        });
    add(L"UCS", {}, L"UCS [W | O p | Z angle | 3 p1 p2 p3]",
        L"sets the current drawing's user coordinate system: world, a new origin, a turn about z (degrees), or "
        L"three points",
        [](const std::wstring& args) {
            Document* doc = currentDocument();
            if (!doc) {
                say(L"No drawing is open.");
                return;
            }
            // This must be a copy: the later one is a reference to the live UCS, and two
            // references would always compare equal.
            const Ucs before = doc->database().ucs();
            runUcsCommand(doc->database(), args);
            const Ucs& now = doc->database().ucs();
            // The UCS is reported when it changed, and also for a bare UCS or an option starting
            // with W, where the user expects an answer even if nothing moved. UCS W in a drawing
            // already in world coordinates therefore still prints; an origin set to where it
            // already was does not.
            if (!(now == before) || trim(args).empty() || upper(trim(args))[0] == L'W')
                say(L"UCS origin " + numbers(now.origin.x, now.origin.y, now.origin.z) + L", x axis " +
                    numbers(now.xAxis.x, now.xAxis.y, now.xAxis.z) + L" (world coordinates).");
        });
    add(L"SETVAR", {L"GETVAR"}, L"SETVAR name [value]",
        L"sets a system variable; with no value (or as GETVAR) shows its value", [](const std::wstring& args) {
            std::wstring name, value;
            splitFirst(args, name, value);
            // The prompt is reached only when the line was blank, so value is empty too and the
            // answer leads to showing the variable.
            name = askIfEmpty(name, L"\nEnter variable name: ");
            if (name.empty())
                return;
            // The missing value, not the name typed, selects showing over setting: the handler is
            // not told whether it was called as SETVAR or GETVAR.
            if (value.empty())
                return showVariable(name);
            std::wstring error;
            // After a successful set the variable is read back, so the user sees the value as
            // stored rather than as typed.
            if (!setSysvarFromText(name, value, error))
                refuseInput(L"\n" + error);
            else
                showVariable(name);
        });
    add(L"LIST", {L"LI"}, L"LIST",
        L"shows the selected objects: handle, kind, layer, style, height, justification, points in the UCS",
        [](const std::wstring&) { listSelection(); });
    add(L"UNDO", {L"U"}, L"UNDO", L"undoes the last command that changed the drawing", [](const std::wstring&) {
        Document* doc = currentDocument();
        std::wstring name;
        // The test of doc comes first so that database() is not reached without a drawing. The
        // name comes back from the undo call and is used only when that succeeded.
        if (!doc || !undoLastCommand(doc->database(), &name))
            say(L"Nothing to undo.");
        else
            say(name + L" undone.");
    });
    add(L"REDO", {}, L"REDO", L"puts back the command UNDO took away last", [](const std::wstring&) {
        Document* doc = currentDocument();
        std::wstring name;
        // Same pattern as UNDO: no drawing and nothing undone give the same answer.
        if (!doc || !redoLastUndone(doc->database(), &name))
            say(L"Nothing to redo.");
        else
            say(name + L" redone.");
    });
    add(L"LOAD", {}, L"LOAD module",
        L"loads a module: a path, or a bare file name looked for beside qvhost", [this](const std::wstring& args) {
            const std::string name = fileArgument(askIfEmpty(args, L"\nEnter module to load: "));
            if (name.empty())
                return;
            std::string error;
            // The resolved path goes to the loader, while the messages repeat the name the user
            // typed.
            if (!loadModule(resolveModulePath(name), error))
                refuseInput(L"\nCannot load " + fromUtf8(name) + L": " + fromUtf8(error));
            else
                say(L"Loaded " + fromUtf8(name) + L".");
        });
    add(L"UNLOAD", {}, L"UNLOAD module",
        L"unloads a module by file name or path (a module that has not unlocked itself stays)",
        [](const std::wstring& args) {
            std::string error;
            if (!moduleLoader().unload(fileArgument(args), error))
                refuseInput(L"\nCannot unload " + args + L": " + fromUtf8(error));
            else
                say(L"Unloaded " + args + L".");
        });
    add(L"CALL", {}, L"CALL command", L"starts a command as a program call (CMDACTIVE has bit 0x20 while it runs)",
        [this](const std::wstring& args) {
            const std::wstring name = trim(args);
            if (name.empty()) {
                refuseInput(L"\nCALL needs a command name: CALL SCALETEXT");
                return;
            }
            // The true marks a program call; runModuleCommand reports an unknown name or a missing
            // drawing itself. Host commands are not looked up here, so CALL reaches module
            // commands only.
            runModuleCommand(name, true);
        });
    add(L"RENDER", {}, L"RENDER file.svg [BOXES|NOBOXES] [BEFOREAFTER [n|ALL]]",
        L"draws the current drawing; BEFOREAFTER shows it before the last n commands (or all) and now",
        [this](const std::wstring& args) {
            Document* doc = currentDocument();
            // The text starts as the answer for no open drawing, and renderCommand replaces it
            // with its own. Because drawn is assigned only when the call returns, running out of
            // memory leaves it false, and each outcome short of a drawing is noted as a failed
            // write below.
            std::wstring text = L"No drawing is open.";
            bool drawn = false;
            if (ranOutOfMemory([&] { drawn = doc && renderCommand(*doc, args, text); })) {
                text = L"Cannot render: " + fromUtf8(kOutOfMemory) + L"; nothing was written.";
                noteResourceFailure();
            }
            say(text);
            if (!drawn)
                noteFailedWrite();
        });
    add(L"HELP", {}, L"HELP [command]", L"lists the commands, or shows how to use one host command",
        [this](const std::wstring& args) {
            if (!trim(args).empty()) {
                // Host commands are searched before module commands, the order execute uses, so
                // HELP describes the command that typing the name would run.
                const HostCommand* c = findHostCommand(m_commands, trim(args));
                if (c) {
                    say(c->usage + L"  " + c->summary + L".");
                    for (const std::wstring& a : c->aliases)
                        say(L"  also " + a);
                } else if (commandStack().find(trim(args))) {
                    say(upper(trim(args)) + L" is a module command: type it and answer its prompts.");
                } else {
                    refuseInput(L"\nNo command \"" + upper(trim(args)) + L"\": HELP lists the commands.");
                }
                return;
            }
            std::wstring hosts;
            for (const HostCommand& c : m_commands) {
                hosts += (hosts.empty() ? L"" : L", ") + c.usage;
                for (const std::wstring& a : c.aliases)
                    hosts += L" (" + a + L")";
            }
            say(L"Host commands: " + hosts + L".");
            std::wstring list;
            // A command is listed by its local name, or by its global name when it has no local
            // one.
            for (const RegisteredCommand& cmd : commandStack().commands())
                list += (list.empty() ? L"" : L", ") + (cmd.localName.empty() ? cmd.globalName : cmd.localName);
            say(L"Module commands: " + (list.empty() ? std::wstring(L"none loaded") : list) + L".");
            say(L"HELP name shows how to use one host command.");
        });
    add(L"QUIT", {L"EXIT"}, L"QUIT", L"ends the session (changed drawings are offered for saving first)",
        [this](const std::wstring&) {
            // Nothing is torn down here: the flag makes execute return false, which ends the loop
            // in run. If a question was cancelled the flag stays unset and the session goes on.
            if (mayEndSession())
                m_quit = true;
        });
}

}  // namespace qvsim
