// The host's idle command line: runs host commands and module commands, keeps undo,
// checks after every command that nothing was left held, and never drops a changed
// drawing without asking (in an interactive session).
//
// [X] host commands from one table (host_commands.h): OPEN, NEW, CLOSE, SAVE, SWITCH,
//     DOCS, UCS, SETVAR/GETVAR, LIST, UNDO/U, REDO, LOAD, UNLOAD, CALL (start a command
//     as a program call), RENDER, HELP [name], QUIT
// [X] module commands by local name or "_" + global name, case-insensitive
// [X] leftover accounting after every command; strict mode fails on it
// [X] each drawing knows whether it changed since opened or saved; QUIT, CLOSE and
//     the end of input ask "Save changes to NAME?" when the session asks (interactive)
// [X] stop on error: the first refused input ends the input (scripts fail loudly)
// [ ] transparent commands, command macros, menus
#pragma once

#include <string>
#include <vector>

#include "hostsim/app/host_commands.h"

namespace qvsim {

class Database;
class Document;

struct HostOptions {
    bool strict = false;       // leftovers after a command end the session with failure
    bool stopOnError = false;  // an unknown command or a refused input ends the input
    bool askToSave = false;    // ask before a changed drawing is closed (a person is there)
};

// Exit codes of the host program.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 2,          // a bad argument
    kExitDrawing = 3,        // a drawing could not be read
    kExitLeftovers = 4,      // strict mode: something was left held after a command
    kExitScriptEnded = 5,    // the script ended while a prompt was waiting
    kExitModule = 6,         // a module could not be loaded
    kExitSave = 7,           // the drawing, picture or transcript could not be written
    kExitStopped = 8,        // stop on error: the script stopped at a refused input
    kExitResources = 9,      // memory or file descriptors ran out: work of the script was undone
};

class HostSession {
public:
    explicit HostSession(HostOptions options);

    // Reads idle-prompt lines until QUIT or the end of input; answers the exit code.
    int run();
    // Runs one idle-prompt line (a command name, or a host command with its arguments).
    // False when the session must end (QUIT, strict failure, stopped on error).
    bool execute(const std::wstring& line);
    // Every name the idle prompt runs: host commands and their aliases, then loaded
    // module commands.
    std::vector<std::wstring> commandNames() const;
    // Runs a registered command; `programCall` marks it as started by a program.
    void runModuleCommand(const std::wstring& typedName, bool programCall);

    // Host operations also offered to the host program's options.
    bool openDrawing(const std::string& path, std::string& error);
    void newDrawing();
    bool saveDrawing(const std::string& path, std::string& error);
    bool loadModule(const std::string& path, std::string& error);
    bool renderCurrent(const std::string& path, std::string& error);

    // Asks whether to save a changed drawing before it goes (when the session asks).
    // False when the user cancelled: the drawing must stay.
    bool mayDiscard(Document& doc);
    // Keeps a copy of a changed drawing that nobody can be asked about, and says where.
    void keepCopy(Document& doc, const std::wstring& why);
    // mayDiscard for every open drawing; false when any answer was Cancel.
    bool mayEndSession();

    const std::vector<HostCommand>& hostCommands() const { return m_commands; }
    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { if (m_exitCode == kExitOk) m_exitCode = code; }
    // True when the session stopped at a refused input (nothing is to be saved then).
    bool stopped() const;

private:
    void registerHostCommands();
    void runHostCommand(const HostCommand& command, const std::wstring& args);
    // After a command: warn about anything held; in strict mode end the session.
    bool checkLeftovers(const std::wstring& commandName);
    void message(const std::wstring& text);
    // Saves a document to its own file, asking for a name when it has none.
    bool saveAsked(Document& doc);
    // A module command that ran out of memory (`endedEarly`) or measured with a
    // stand-in font: its changes are undone, with a message giving the reason.
    void undoFailedCommand(const std::wstring& commandName, Database& db, const std::string& reason,
                           bool endedEarly);
    // A SAVE or RENDER that wrote nothing: a script's run then ends with kExitSave.
    void noteFailedWrite();
    // Work ended for want of memory or a readable font: a script's run then ends with
    // kExitResources.
    void noteResourceFailure();

    HostOptions m_options;
    std::vector<HostCommand> m_commands;
    int m_exitCode = kExitOk;
    bool m_quit = false;
    bool m_inputGone = false;  // the end of input answered a question: nothing more can be asked
    std::wstring m_lastCommand;  // what Enter at the idle prompt repeats
};

}  // namespace qvsim
