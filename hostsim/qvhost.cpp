// qvhost: the simulated drawing host program, kept in the host library. Opens a drawing,
// loads modules, runs a script or an interactive command line, then saves and draws.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/module_paths.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/faults/fault_option.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/terminal/history_file.h"
#include "hostsim/terminal/terminal_source.h"
#include "hostsim/host_main.h"
#if defined(QVHX_WITH_WEB)
#  include "hostsim/web/web_session.h"
#endif

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace {

// Turns the command line into one host run and its exit code. Arguments are parsed and checked
// first, so a bad one ends the run before a session exists. Then the input source is chosen,
// because the session's options depend on it; the session is built, the drawing opened, the
// modules loaded and the input run. Saving, drawing the picture and checking the transcript
// follow, and a failure there sets the exit code when the run itself ended well. Once the session
// exists, each return goes through finish, which adds the fault report and may end the process by
// a signal.
const char kUsage[] =
    "usage: qvhost [--load MODULE]... [--script FILE|-] [--save FILE] [--svg FILE] [--strict]\n"
    "              [--stop-on-error | --keep-going] [DRAWING.json]\n"
#if defined(QVHX_WITH_WEB)
    "       qvhost --serve [--port N] [--listen ADDRESS] [--load MODULE]... [DRAWING.json]\n"
#endif
    "\n"
    "Opens DRAWING.json (or a new empty drawing), loads each MODULE, then reads commands\n"
    "from the script (one input per line; '-' is standard input) or, without --script,\n"
    "from standard input: interactively when it is a terminal.\n"
    "\n"
    "  --load MODULE    load a module (a path, or a bare file name beside qvhost)\n"
    "  --script FILE    read input from FILE ('-' for standard input)\n"
    "  --save FILE      when the script has ended, save the current drawing to FILE\n"
    "  --svg FILE       when the script has ended, draw the current drawing into FILE\n"
    "  --stop-on-error  end the script at the first refused input (an unknown command,\n"
    "                   an answer a prompt refused) and save nothing\n"
    "  --strict         exit non-zero when a command leaves objects, lists, sets or\n"
    "                   iterators held; implies --stop-on-error\n"
    "  --keep-going     carry on after a refused input, also with --strict\n"
    "  --fault KIND:N   make the Nth host call of KIND fail once (OpenForWrite:3, ...);\n"
    "                   at exit, says on standard error whether that call was reached\n"
#if defined(QVHX_WITH_WEB)
    "  --serve          work in a browser instead of the terminal: prints the address to\n"
    "                   open (with its access token); QUIT in the page ends the session\n"
    "  --port N         the port for --serve (default: any free port)\n"
    "  --listen ADDR    listen on ADDR instead of 127.0.0.1 (warns: others may reach it)\n"
#endif
    "  --help           show this text\n"
    "\n"
    "Exit codes: 0 the script ran to its end; 2 bad argument; 3 unreadable drawing;\n"
    "4 something left held after a command (--strict); 5 the script ended while a prompt\n"
    "was waiting; 6 a module could not be loaded; 7 the drawing, the picture or the\n"
    "transcript could not be written (also a SAVE or RENDER of the script that failed);\n"
    "8 the script stopped at a refused input (--stop-on-error); 9 memory ran out or a font\n"
    "could not be read for want of file descriptors or memory, and work of the script\n"
    "was undone.\n";

// A --save or --svg target that cannot be written is refused before any work is done.
bool checkTarget(const std::string& option, const std::string& path, bool picture, std::string& why)
{
    // An empty path means the option was not given, so there is nothing to check.
    if (path.empty())
        return true;
    namespace fs = std::filesystem;
    const fs::path p(path);
    // The comparison is exact: "plan.SVG" is refused here, and so is a file named just ".svg",
    // which std::filesystem treats as a name without an extension.
    if (picture && p.extension() != ".svg") {
        why = option + " " + path + ": a picture is named .svg";
        return false;
    }
    // With an error_code, is_directory answers false instead of throwing, so a folder that cannot
    // be examined is reported as missing.
    std::error_code ec;
    // A bare name such as "out.json" has no parent path; it is looked up in the current folder.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        why = option + " " + path + ": there is no folder " + folder.string();
        return false;
    }
    // An existing ordinary file passes, as it is to be replaced. Write permission is not tested
    // here, so the write at the end can still fail.
    if (fs::is_directory(p, ec)) {
        why = option + " " + path + ": that is a folder";
        return false;
    }
    return true;
}

// The reason may quote the user's arguments, hence printableUtf8. Returning the exit code lets
// callers write `return usageError(...)`.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "qvhost: %s\n%s", qvsim::printableUtf8(why).c_str(), "Try 'qvhost --help'.\n");
    return qvsim::kExitUsage;
}

// With --fault, the run ends by saying whether the armed call was reached: a fault that
// was never injected proves nothing.
int finish(int code)
{
    // An empty report prints nothing, which keeps standard error unchanged for runs that have
    // nothing to tell.
    const std::string report = qvsim::faultOutcomeReport();
    if (!report.empty())
        std::fprintf(stderr, "qvhost: %s\n", report.c_str());
    // A session ended by a hang-up or a termination signal (its changed drawings kept
    // as copies) ends as that signal ends a program, so that whoever sent it sees it.
    if (const int signal = qvsim::endRequested()) {
        // The default action of a signal ends the process without flushing stdio, so buffered
        // output has to go out before the raise.
        std::fflush(nullptr);
        // The default action must be back in place first; otherwise raise would call whatever
        // handler is installed instead of ending the process.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    // Reached when no end was requested, or when the raised signal did not end the process.
    return code;
}

}  // namespace

int qvhxRunHost(int argc, char** argv)
{
    std::vector<std::string> modules;
    std::string script, savePath, svgPath, drawing;
    // Kept apart from the script name so that `--script ""` still counts as given and goes to
    // openScriptFile rather than falling back to standard input.
    bool haveScript = false;
    bool stopOnError = false, keepGoing = false;
    qvsim::HostOptions options;
#if defined(QVHX_WITH_WEB)
    bool serve = false;
    qvsim::ServeOptions serveOptions;
#endif

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it; null when the option
        // comes last. The value is not inspected, so `--load --strict` names a module "--strict"
        // and does not turn strict mode on.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)what;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Help answers as soon as it is reached, but a bad argument to its left has already
            // ended the run with a usage error.
            return qvsim::kExitOk;
        } else if (arg == "--strict") {
            options.strict = true;
            // Strict mode turns stopping on unless --keep-going came earlier; one that comes later
            // clears it again.
            stopOnError = stopOnError || !keepGoing;
        } else if (arg == "--stop-on-error") {
            stopOnError = true;
        } else if (arg == "--keep-going") {
            keepGoing = true;
            stopOnError = false;
        } else if (arg == "--load" || arg == "--script" || arg == "--save" || arg == "--svg") {
            const char* v = value(arg.c_str());
            if (!v)
                return usageError(arg + " needs a value");
            if (arg == "--load")
                modules.push_back(v);
            else if (arg == "--script") {
                script = v;
                haveScript = true;
            } else if (arg == "--save")
                savePath = v;
            else
                svgPath = v;
#if defined(QVHX_WITH_WEB)
        } else if (arg == "--serve") {
            serve = true;
        } else if (arg == "--port" || arg == "--listen") {
            const char* v = value(arg.c_str());
            if (!v)
                return usageError(arg + " needs a value");
            if (arg == "--listen") {
                // The empty address and the two wildcard forms, which would listen on every
                // interface, are refused; one interface has to be named.
                serveOptions.host = v;
                if (serveOptions.host.empty() || serveOptions.host == "0.0.0.0" || serveOptions.host == "::")
                    return usageError("--listen needs the address of one network interface");
                // The rest of this branch reads a port number, so --listen has to leave here.
                continue;
            }
            char* end = nullptr;
            // The whole word must be a number: "80x" leaves end at the 'x' and is refused. A value
            // too large for long comes back as the limit of long and fails the range test.
            const long port = std::strtol(v, &end, 10);
            if (!*v || *end || port < 1 || port > 65535)
                return usageError(std::string("--port needs a number from 1 to 65535, not ") + v);
            serveOptions.port = static_cast<int>(port);
#endif
        } else if (arg == "--fault") {
            std::string error;
            // With no value after the option, error stays empty and the general text is shown;
            // otherwise the parser's own reason is used when it gave one.
            if (i + 1 >= argc || !qvsim::parseFaultOption(argv[++i], error))
                return usageError(error.empty() ? "--fault needs KIND:N" : error);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" does not come here; it is taken as a drawing name below.
            return usageError("unknown option " + arg);
        } else if (drawing.empty()) {
            // An empty argument leaves this empty, so a later one can still name the drawing, and
            // without one a new drawing is made.
            drawing = arg;
        } else {
            return usageError("only one drawing may be given (" + drawing + ", " + arg + ")");
        }
    }

    // --keep-going wins whatever the order: `--keep-going --stop-on-error` sets both flags, and
    // this line resolves them to carrying on.
    options.stopOnError = stopOnError && !keepGoing;
    // Both targets are checked before the script is opened, so a mistyped folder does not cost a
    // whole run.
    for (const auto& [option, path, picture] :
         {std::tuple{"--save", savePath, false}, std::tuple{"--svg", svgPath, true}}) {
        std::string why;
        if (!checkTarget(option, path, picture, why))
            return usageError(why);
    }

#if defined(QVHX_WITH_WEB)
    if (serve && haveScript)
        return usageError("--serve takes its input from the browser: leave out --script");
    // Port 0 can stand for "not given" because the parser accepts nothing below 1.
    if (!serve && (serveOptions.port != 0 || serveOptions.host != "127.0.0.1"))
        return usageError("--port and --listen go with --serve");
    const bool terminalInput = !serve;  // the browser front end brings its own input
#else
    const bool terminalInput = true;
#endif
    // Tab at the idle prompt completes the names of the session's commands.
    const qvsim::HostSession* running = nullptr;
    if (haveScript && script != "-") {
        std::string error;
        if (!qvsim::openScriptFile(script, error)) {
            std::fprintf(stderr, "qvhost: cannot read script %s: %s\n", qvsim::printableUtf8(script).c_str(),
                         error.c_str());
            return qvsim::kExitUsage;
        }
    } else if (!terminalInput) {
        // The browser front end sets its own input when it starts.
    } else if (!haveScript && qvsim::standardInputIsTerminal()) {
        // A person types: whatever standard output is, the line is edited on the terminal.
        qvsim::TerminalOptions terminal;
        // The source is built before the session, so it captures the pointer by reference: until
        // running is set the list is empty, afterwards the session's commands are offered.
        terminal.commandNames = [&running] { return running ? running->commandNames() : std::vector<std::wstring>(); };
        terminal.historyFile = qvsim::historyFilePath();
        qvsim::setInputSource(qvsim::makeTerminalSource(std::move(terminal)));
    } else {
        // Serves `--script -`, even at a terminal, and runs without --script whose standard input
        // is a file or a pipe.
        qvsim::useStandardInput();
    }

    // A person at a terminal or a browser is asked before a changed drawing is dropped;
    // a script never.
    options.askToSave = !terminalInput || !qvsim::inputFromScript();
    // Built after the input source is set, since askToSave above asks whether input comes from a
    // script.
    qvsim::HostSession session(options);
    running = &session;
    if (!drawing.empty()) {
        std::string error;
        if (!session.openDrawing(drawing, error)) {
            std::fprintf(stderr, "qvhost: %s\n", qvsim::printableUtf8(error).c_str());
            return finish(qvsim::kExitDrawing);
        }
    } else {
        session.newDrawing();
    }
    // Modules load in command-line order into a session that already has its drawing. The first
    // failure ends the run, with nothing executed or saved.
    for (const std::string& m : modules) {
        std::string error;
        if (!session.loadModule(qvsim::resolveModulePath(m), error)) {
            std::fprintf(stderr, "qvhost: cannot load module %s: %s\n", qvsim::printableUtf8(m).c_str(),
                         qvsim::printableUtf8(error).c_str());
            return finish(qvsim::kExitModule);
        }
    }

#if defined(QVHX_WITH_WEB)
    int code = serve ? qvsim::runWebSession(session, serveOptions) : session.run();
#else
    int code = session.run();
#endif
    if (session.stopped()) {
        // A script that stopped half-way leaves its targets as they were.
        savePath.clear();
        svgPath.clear();
        std::fprintf(stderr, "qvhost: the script stopped at a refused input; nothing was saved\n");
    }

    // A failed save does not skip the picture below. The exit code changes only from success: a
    // run that ended while a prompt was waiting keeps that code, and the save failure shows on
    // standard error.
    if (!savePath.empty()) {
        std::string error;
        if (!session.saveDrawing(savePath, error)) {
            std::fprintf(stderr, "qvhost: cannot save %s: %s\n", qvsim::printableUtf8(savePath).c_str(),
                         qvsim::printableUtf8(error).c_str());
            if (code == qvsim::kExitOk)
                code = qvsim::kExitSave;
        }
    }
    if (!svgPath.empty()) {
        std::string error;
        if (!session.renderCurrent(svgPath, error)) {
            std::fprintf(stderr, "qvhost: cannot draw %s: %s\n", qvsim::printableUtf8(svgPath).c_str(),
                         qvsim::printableUtf8(error).c_str());
            if (code == qvsim::kExitOk)
                code = qvsim::kExitSave;
        }
    }
    qvsim::resetInput();  // the terminal is left as it was found, the history saved
    qvsim::moduleLoader().unloadAll();
    // Asked after the input is reset and the modules are unloaded, so that a transcript failure
    // during those steps counts too.
    if (const std::string why = qvsim::consoleWriteFailure(); !why.empty()) {
        std::fprintf(stderr, "qvhost: cannot write the transcript: %s\n", why.c_str());
        if (code == qvsim::kExitOk)
            code = qvsim::kExitSave;
    }
    return finish(code);
}
