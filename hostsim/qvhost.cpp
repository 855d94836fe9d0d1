// qvhost: the simulated drawing host program, kept in the host library. Opens a drawing,
// loads modules, runs a script or an interactive command line, then saves and draws.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "hostsim/base/console.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/faults/fault_option.h"
#include "hostsim/host_main.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace {

const char kUsage[] =
    "usage: qvhost [--load MODULE]... [--script FILE|-] [--save FILE] [--svg FILE] [--strict]\n"
    "              [DRAWING.json]\n"
    "\n"
    "Opens DRAWING.json (or a new empty drawing), loads each MODULE, then reads commands\n"
    "from the script (one input per line; '-' is standard input) or, without --script,\n"
    "from standard input: interactively when it is a terminal.\n"
    "\n"
    "  --load MODULE   load a module (a path; a bare name is also looked for beside qvhost)\n"
    "  --script FILE   read input from FILE ('-' for standard input)\n"
    "  --save FILE     when the script has ended, save the current drawing to FILE\n"
    "  --svg FILE      when the script has ended, draw the current drawing into FILE\n"
    "  --strict        exit non-zero when a command leaves objects, lists, sets or\n"
    "                  iterators held\n"
    "  --fault KIND:N  make the Nth host call of KIND fail once (OpenForWrite:3, ...)\n"
    "  --help          show this text\n"
    "\n"
    "Exit codes: 0 the script ran to its end; 2 bad argument; 3 unreadable drawing;\n"
    "4 something left held after a command (--strict); 5 the script ended while a prompt\n"
    "was waiting; 6 a module could not be loaded; 7 the drawing or picture could not be\n"
    "written.\n";

int usageError(const std::string& why)
{
    std::fprintf(stderr, "qvhost: %s\n%s", why.c_str(), "Try 'qvhost --help'.\n");
    return qvsim::kExitUsage;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string programFolder()
{
#if !defined(_WIN32)
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
        buf[n] = '\0';
        std::string path(buf);
        const auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
#else
    // The program's own folder, never the current one: a bare module name must not
    // pick up a file planted where the user happens to be.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n > 0 && n < path.size()) {
        path.resize(n);
        const auto slash = path.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            return qvsim::toUtf8(path.substr(0, slash));
    }
#endif
    return ".";
}

std::string resolveModule(const std::string& name)
{
    if (fileExists(name) || name.find_first_of("/\\") != std::string::npos)
        return name;
    const std::string beside = programFolder() + "/" + name;
    return fileExists(beside) ? beside : name;
}

}  // namespace

int qvhxRunHost(int argc, char** argv)
{
    std::vector<std::string> modules;
    std::string script, savePath, svgPath, drawing;
    bool haveScript = false;
    qvsim::HostOptions options;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)what;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return qvsim::kExitOk;
        } else if (arg == "--strict") {
            options.strict = true;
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
        } else if (arg == "--fault") {
            std::string error;
            if (i + 1 >= argc || !qvsim::parseFaultOption(argv[++i], error))
                return usageError(error.empty() ? "--fault needs KIND:N" : error);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usageError("unknown option " + arg);
        } else if (drawing.empty()) {
            drawing = arg;
        } else {
            return usageError("only one drawing may be given (" + drawing + ", " + arg + ")");
        }
    }

    if (haveScript && script != "-") {
        std::string error;
        if (!qvsim::openScriptFile(script, error)) {
            std::fprintf(stderr, "qvhost: cannot read script %s: %s\n", script.c_str(), error.c_str());
            return qvsim::kExitUsage;
        }
    } else {
        qvsim::useStandardInput(/*forceScript=*/haveScript);
    }

    qvsim::HostSession session(options);
    if (!drawing.empty()) {
        std::string error;
        if (!session.openDrawing(drawing, error)) {
            std::fprintf(stderr, "qvhost: %s\n", error.c_str());
            return qvsim::kExitDrawing;
        }
    } else {
        session.newDrawing();
    }
    for (const std::string& m : modules) {
        std::string error;
        if (!session.loadModule(resolveModule(m), error)) {
            std::fprintf(stderr, "qvhost: cannot load module %s: %s\n", m.c_str(), error.c_str());
            return qvsim::kExitModule;
        }
    }

    int code = session.run();

    if (!savePath.empty()) {
        std::string error;
        if (!session.saveDrawing(savePath, error)) {
            std::fprintf(stderr, "qvhost: cannot save %s: %s\n", savePath.c_str(), error.c_str());
            if (code == qvsim::kExitOk)
                code = qvsim::kExitSave;
        }
    }
    if (!svgPath.empty()) {
        std::string error;
        if (!session.renderCurrent(svgPath, error)) {
            std::fprintf(stderr, "qvhost: cannot draw %s: %s\n", svgPath.c_str(), error.c_str());
            if (code == qvsim::kExitOk)
                code = qvsim::kExitSave;
        }
    }
    qvsim::moduleLoader().unloadAll();
    std::fflush(stdout);
    return code;
}
