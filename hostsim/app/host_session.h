// The host's idle command line: runs host commands and module commands, keeps undo,
// and checks after every command that nothing was left held.
//
// [X] host commands OPEN, NEW, CLOSE, SAVE, SWITCH, DOCS, UCS, SETVAR, UNDO/U, LOAD,
//     UNLOAD, CALL (start a command as a program call), RENDER, HELP, QUIT
// [X] module commands by local name or "_" + global name, case-insensitive
// [X] leftover accounting after every command; strict mode fails on it
// [ ] transparent commands, command macros, menus
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qvsim {

struct HostOptions {
    bool strict = false;  // leftovers after a command end the session with failure
};

// Exit codes of the host program.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 2,          // a bad argument
    kExitDrawing = 3,        // a drawing could not be read
    kExitLeftovers = 4,      // strict mode: something was left held after a command
    kExitScriptEnded = 5,    // the script ended while a prompt was waiting
    kExitModule = 6,         // a module could not be loaded
    kExitSave = 7,           // the drawing or picture could not be written
};

class HostSession {
public:
    explicit HostSession(HostOptions options);

    // Reads idle-prompt lines until QUIT or the end of input; answers the exit code.
    int run();
    // Runs one idle-prompt line (a command name, or a host command with its arguments).
    // False when the session must end (QUIT, strict failure).
    bool execute(const std::wstring& line);
    // Runs a registered command; `programCall` marks it as started by a program.
    void runModuleCommand(const std::wstring& typedName, bool programCall);

    // Host operations also offered to the host program's options.
    bool openDrawing(const std::string& path, std::string& error);
    void newDrawing();
    bool saveDrawing(const std::string& path, std::string& error);
    bool loadModule(const std::string& path, std::string& error);
    bool renderCurrent(const std::string& path, std::string& error);

    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { if (m_exitCode == kExitOk) m_exitCode = code; }

private:
    using Handler = std::function<bool(const std::wstring& args)>;
    void registerHostCommands();
    // After a command: warn about anything held; in strict mode end the session.
    bool checkLeftovers(const std::wstring& commandName);
    void message(const std::wstring& text);

    HostOptions m_options;
    std::map<std::wstring, Handler> m_hostCommands;
    int m_exitCode = kExitOk;
    bool m_quit = false;
};

}  // namespace qvsim
