// The idle command line of the host: the session loop, module commands with their undo
// journals and leftover check, documents kept or saved before they go.
#include "hostsim/app/host_session.h"

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "hostsim/app/out_of_memory.h"
#include "hostsim/app/recovery_copy.h"
#include "hostsim/app/registry.h"
#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/base/text.h"
#include "hostsim/base/user_state.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/keywords.h"
#include "hostsim/cmdline/messages.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"
#include "hostsim/docs/documents.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/render/render_svg.h"

namespace qvsim {

namespace {

// Two names of one file: compared as absolute, normalised paths.
bool sameFile(const std::string& a, const std::string& b)
{
    // A drawing never saved has an empty path, and it must not match anything, not even another
    // empty one.
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist, and resolves "..", so
    // "plans/../a.json" and "a.json" match when plans is an ordinary folder. The error code form
    // does not throw on file system errors; on such an error the names are compared as plain
    // strings.
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return a == b;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return ec ? a == b : ca == cb;
}

// The settings host commands may change in a drawing, to tell whether one did.
struct DrawingSettings {
    // The members are values, not references, so a snapshot keeps the old state while the drawing
    // changes. A further setting that host commands can change must be added here, to operator==
    // and to settingsOf, or its change goes unnoticed.
    Ucs ucs;
    AnnotationScale scale;
    std::map<std::wstring, SysvarValue> sysvars;
    bool operator==(const DrawingSettings& o) const
    {
        return ucs == o.ucs && scale.name == o.scale.name && scale.paper == o.scale.paper &&
               scale.drawing == o.scale.drawing && sysvars == o.sysvars;
    }
};

DrawingSettings settingsOf(const Database& db) { return {db.ucs(), db.annotationScale(), db.sysvars}; }

// Why a session with changed drawings ends with nobody to ask.
std::wstring endReason()
{
#if defined(SIGHUP)
    // The signal is tested only where the platform defines it; elsewhere the general wording is
    // used.
    if (endRequested() == SIGHUP)
        return L"The terminal hung up";
#endif
    return L"The session was asked to end";
}

}  // namespace

HostSession::HostSession(HostOptions options) : m_options(options)
{
    registerHostCommands();
    // Stopping on a refusal and the font note below are set through free functions, outside the
    // session object, so they reach code that does not know the session.
    setStopOnRefusal(m_options.stopOnError);
    // A font replaced by another is worth a line in the transcript, as hosts show it.
    setFontNoteSink([](const std::wstring& note) { consoleWrite(L"\n" + note); });
}

void HostSession::message(const std::wstring& text) { consoleWrite(L"\n" + text); }

bool HostSession::stopped() const { return stoppedOnRefusal(); }

int HostSession::run()
{
    while (!m_quit) {
        const Input in = readInput(kIdlePrompt);
        if (in.kind == Input::End) {
            // After a refusal has stopped the session nobody is asked about saving. Otherwise
            // mayEndSession may ask, and a false answer leads back to the prompt.
            if (stoppedOnRefusal() || mayEndSession())
                break;
            continue;  // a question was cancelled: the session goes on
        }
        if (in.kind == Input::Cancel) {
            consoleWrite(L"\n*Cancel*");
            continue;
        }
        // A line has arrived, so the input is alive again. mayDiscard counts only ends of input
        // with no command line between them.
        m_inputGone = false;
        if (trim(in.text).empty()) {
            // Enter at the idle prompt repeats the last command for a person; in a
            // script an empty line there stays what it always was: nothing.
            if (inputFromScript() || m_lastCommand.empty())
                continue;
            // The repeated command is echoed because the user typed nothing that would show it in
            // the transcript.
            transcriptEcho(m_lastCommand, false);
            if (!execute(m_lastCommand))
                break;
            continue;
        }
        if (!execute(in.text))
            break;
    }
    consoleWrite(L"\n");
    // The exit codes are settled after the loop, so they cover each way out of it.
    if (stoppedOnRefusal())
        setExitCode(kExitStopped);
    if (scriptEndedAtPrompt())
        setExitCode(kExitScriptEnded);
    return m_exitCode;
}

bool HostSession::execute(const std::wstring& line)
{
    // When run repeats a command, line refers to m_lastCommand itself, which is assigned below.
    // Everything is therefore taken from this copy. The result tells run whether to go on: false
    // ends the session.
    const std::wstring t = trim(line);
    const auto sp = t.find_first_of(L" \t");
    const std::wstring name = sp == std::wstring::npos ? t : t.substr(0, sp);
    const std::wstring args = sp == std::wstring::npos ? L"" : trim(t.substr(sp));
    if (name.empty())
        return true;
    if (const HostCommand* host = findHostCommand(m_commands, name)) {
        // QUIT is not remembered, so Enter after a cancelled QUIT repeats the command before it
        // instead of asking to leave again. The test uses the entry's main name and so covers EXIT
        // too.
        if (host->name != L"QUIT")
            m_lastCommand = t;
        if (ranOutOfMemory([&] { runHostCommand(*host, args); })) {
            message(host->name + L": " + fromUtf8(kOutOfMemory) + L"; the command was ended, every drawing kept.");
            noteResourceFailure();
        }
        // In strict mode leftovers end the session here; otherwise they give just a warning.
        if (!checkLeftovers(host->name))
            return false;
        return !m_quit && !stoppedOnRefusal();
    }
    // Module commands come second, so a host command hides a module command of the same name.
    if (commandStack().find(name)) {
        if (!args.empty()) {
            refuseInput(L"\nOne input per line: give " + upper(name) + L" alone, then answer its prompts.");
            return !stoppedOnRefusal();
        }
        m_lastCommand = name;
        runModuleCommand(name, false);
        // runModuleCommand returns nothing; it reports leftovers in strict mode by setting m_quit,
        // which is why the flag is tested here.
        return !m_quit && !stoppedOnRefusal();
    }
    refuseInput(L"\nUnknown command \"" + upper(name) + L"\".  HELP lists the commands.");
    return !stoppedOnRefusal();
}

void HostSession::runHostCommand(const HostCommand& command, const std::wstring& args)
{
    // A host command that changes a drawing's settings (UCS, SETVAR of a drawing
    // variable) changes the drawing: it must be saved like any other change.
    Document* doc = currentDocument();
    const bool watch = doc != nullptr;
    const DrawingSettings before = watch ? settingsOf(doc->database()) : DrawingSettings{};
    command.handler(args);
    // The handler may have closed the drawing or made another current, so the pointer is compared
    // before doc is used again. A UCS moved from 0,0,0 to 5,0,0 raises editCount by one; settings
    // put back to what they were do not.
    if (watch && currentDocument() == doc && !(settingsOf(doc->database()) == before))
        ++doc->database().editCount;
}

std::vector<std::wstring> HostSession::commandNames() const
{
    std::vector<std::wstring> names;
    for (const HostCommand& c : m_commands) {
        names.push_back(c.name);
        names.insert(names.end(), c.aliases.begin(), c.aliases.end());
    }
    for (const RegisteredCommand& cmd : commandStack().commands())
        names.push_back(cmd.localName.empty() ? cmd.globalName : cmd.localName);
    return names;
}

void HostSession::runModuleCommand(const std::wstring& typedName, bool programCall)
{
    const RegisteredCommand* cmd = commandStack().find(typedName);
    Document* doc = currentDocument();
    if (!cmd) {
        refuseInput(L"\nUnknown command \"" + upper(typedName) + L"\".  HELP lists the commands.");
        return;
    }
    if (!doc) {
        message(L"No drawing is open: use NEW or OPEN first.");
        return;
    }
    // The name is copied because it is needed after the command has run, for the undo and the
    // leftover check.
    const std::wstring global = cmd->globalName;
    // beginCommand and endCommand bracket the run and must stay paired on the same drawing. Both
    // use the doc taken above, whatever the command makes current meanwhile.
    beginCommand(doc->database(), global);
    setCommandActive(true);
    setProgramCall(programCall);
    takeFontFailure();  // what earlier work left is not this command's
    // Running out of memory comes back as a result instead of leaving this method, so the flags
    // are reset and the journal is ended below in that case too.
    const bool exhausted = ranOutOfMemory(cmd->function);
    setProgramCall(false);
    setCommandActive(false);
    endCommand(doc->database());
    const std::string fontFailure = takeFontFailure();
    // The undo comes after endCommand, when the command's journal is complete. If memory ran out
    // and a font failed as well, the memory failure is the one given and the undo runs once.
    if (exhausted)
        undoFailedCommand(global, doc->database(), kOutOfMemory, true);
    else if (!fontFailure.empty())
        undoFailedCommand(global, doc->database(), fontFailure, false);
    if (!checkLeftovers(global))
        m_quit = true;
}

bool HostSession::checkLeftovers(const std::wstring& commandName)
{
    const Accounting& counts = accounting();
    // True means the session may go on: nothing is held, or the session is not strict and the
    // warning is enough.
    if (counts.allZero())
        return true;
    message(L"Warning: after " + commandName + L" the host still holds " + fromUtf8(counts.describe()) + L".");
    if (!m_options.strict)
        return true;
    setExitCode(kExitLeftovers);
    return false;
}

bool HostSession::openDrawing(const std::string& path, std::string& error)
{
    // A file already open is made current rather than read again; a second copy would let two
    // drawings with separate changes save over one file.
    for (const auto& d : documentManager().all())
        if (sameFile(d->path(), path)) {
            documentManager().setCurrent(d.get());
            message(d->fileName() + std::wstring(L" is already open: it is now the current drawing."));
            return true;
        }
    bool opened = false;
    // The database belongs to this block until it is complete and is then moved into a document. A
    // load that fails part way thus leaves the open drawings and the current one as they were.
    if (ranOutOfMemory([&] {
            std::unique_ptr<Database> db;
            std::vector<std::string> notes;
            if (!loadDrawingFile(path, db, error, &notes))
                return;
            for (const std::string& note : notes)
                message(fromUtf8(note));
            for (const std::string& copy : recoveryCopiesOf(path))
                message(L"Note: " + fromUtf8(copy) + L" holds changes to this drawing that a session kept when it "
                        L"ended without saving them.");
            documentManager().add(std::make_unique<Document>(std::move(db), path));
            opened = true;
        })) {
        error = path + ": " + kOutOfMemory;
        noteResourceFailure();
    }
    return opened;
}

void HostSession::newDrawing()
{
    // The empty path marks a drawing without a file: saveDrawing then demands a name, and
    // saveAsked prompts for one.
    documentManager().add(std::make_unique<Document>(makeEmptyDatabase(), std::string()));
}

bool HostSession::saveDrawing(const std::string& path, std::string& error)
{
    Document* doc = currentDocument();
    if (!doc) {
        error = "no drawing is open";
        return false;
    }
    // A given path wins over the drawing's own. After a successful SAVE b.json on a drawing from
    // a.json, its path is b.json and a later bare SAVE writes there.
    const std::string target = path.empty() ? doc->path() : path;
    if (target.empty()) {
        error = "the drawing has no file name yet: SAVE file.json";
        return false;
    }
    bool saved = false;
    if (ranOutOfMemory([&] { saved = saveDrawingFile(doc->database(), target, error); })) {
        error = kOutOfMemory;
        noteResourceFailure();
    }
    if (!saved)
        return false;
    // The path and the saved mark change only after the file is written, so a failed save leaves
    // the drawing changed and under its old name.
    doc->setPath(target);
    doc->markSaved();
    return true;
}

// Saves the given drawing, which need not be the current one, as mayEndSession goes through them
// all. False sends mayDiscard back to its question, so Enter or a cancel at the name prompt does
// not lose the changes.
bool HostSession::saveAsked(Document& doc)
{
    std::string target = doc.path();
    if (target.empty()) {
        const Input in = readInput(L"\nSave the drawing as: ");
        if (in.kind != Input::Line || trim(in.text).empty())
            return false;
        target = toUtf8(trim(in.text));
    }
    std::string error;
    if (!saveDrawingFile(doc.database(), target, error)) {
        message(L"Cannot save " + fromUtf8(target) + L": " + fromUtf8(error));
        return false;
    }
    doc.setPath(target);
    doc.markSaved();
    message(L"Saved " + fromUtf8(target) + L".");
    return true;
}

void HostSession::keepCopy(Document& doc, const std::wstring& why)
{
    KeptCopy copy;
    // The signal that ended the session raised the interrupt request too, which a save
    // stops at: the copy is work it must not stop.
    takeInterrupt();
    if (ranOutOfMemory([&] { copy = keepRecoveryCopy(doc.database(), doc.path(), userStateFolder()); })) {
        // The result is reset so that only the memory failure is reported, not whatever the copy
        // held before.
        copy = {};
        copy.error = kOutOfMemory;
    }
    const std::wstring changes = why + L": the changes to " + std::wstring(doc.fileName());
    const std::wstring said = copy.kept ? changes + L" are kept in " + fromUtf8(copy.path) +
                                              L" (not saved to the drawing's own file)."
                                        : changes + L" could not be kept (" + fromUtf8(copy.error) + L").";
    message(said);
    // A browser's transcript may have nobody reading it any more: the terminal that
    // started the session is told too.
    if (consoleShownElsewhere())
        std::fprintf(stderr, "qvhost: %s\n", toUtf8(said).c_str());
}

// True means the drawing may go: unchanged, saved, kept as a recovery copy, given up with No, or
// not to be asked about at all. False means it must stay open. CLOSE and mayEndSession both rely
// on this before anything is dropped.
bool HostSession::mayDiscard(Document& doc)
{
    if (!m_options.askToSave || !doc.modified())
        return true;
    // A hang-up or a termination signal: nobody can answer; nothing is dropped.
    if (endRequested()) {
        keepCopy(doc, endReason());
        return true;
    }
    const KeywordList answers(L"Yes No Cancel");
    for (;;) {
        const Input in =
            readInput(L"\nSave changes to " + std::wstring(doc.fileName()) + L"? [Yes/No/Cancel] <Yes>: ");
        // The end request can also arrive while the question is waiting; it is tested before the
        // plain end of input, which would return false the first time.
        if (in.kind == Input::End && endRequested()) {
            keepCopy(doc, endReason());
            return true;
        }
        if (in.kind == Input::End) {
            // Asked again after the input ended twice: nobody can answer any more.
            if (m_inputGone) {
                keepCopy(doc, L"The input has ended");
                return true;
            }
            // The first end of input counts as a cancel, so run reads again. If that read ends
            // too, mayEndSession comes back here, finds the flag set and keeps a copy, so the
            // session can finish instead of asking for ever.
            m_inputGone = true;
            return false;
        }
        if (in.kind == Input::Cancel) {
            consoleWrite(msg::kCancel);
            return false;
        }
        // Enter takes the default shown in the prompt, Yes, without going through the keyword
        // match.
        const KeywordList::Match m = in.text.empty() ? KeywordList::Match{KeywordList::Match::Matched, L"Yes"}
                                                     : answers.match(in.text);
        if (m.kind != KeywordList::Match::Matched) {
            refuseInput(msg::kInvalidKeyword);
            // A wrong answer is asked again unless refusals stop the session; then the drawing is
            // not given up.
            if (stoppedOnRefusal())
                return false;
            continue;
        }
        if (m.global == L"No")
            return true;
        if (m.global == L"Cancel")
            return false;
        // A save that fails goes round the loop to the same question, so the user can try again,
        // choose No or cancel.
        if (saveAsked(doc))
            return true;
    }
}

bool HostSession::mayEndSession()
{
    // The first false ends the round and the session stays. Nothing is closed here, so a drawing
    // answered with No is still changed and is asked about again at the next QUIT, while one that
    // was saved is not.
    for (const auto& d : documentManager().all())
        if (!mayDiscard(*d))
            return false;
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
    bool drawn = false;
    // Unlike RENDER, this draws the current drawing straight to the path and hands the reason for
    // a failure back in error instead of printing it.
    if (ranOutOfMemory([&] { drawn = renderDrawingSvg(*doc, path, error); })) {
        error = kOutOfMemory;
        noteResourceFailure();
    }
    return drawn;
}

}  // namespace qvsim
