// Runs one end-to-end case: qvhost with the module on a copy of the case's drawing,
// its transcript compared with the expected one, then the checks of the saved drawing.
//
//   tscale_e2e_run --qvhost Q --module M --checker C --fixtures DIR --resources DIR
//                  --work DIR CASE_DIR
//
// A case folder holds case.scr (the script), expected.txt (the transcript) and, when
// the saved drawing is checked, checks.txt. Lines of case.scr that start with ";@"
// are directives (comments to qvhost):
//   ;@ drawing FILE      the fixture the session opens (copied in as in.json)
//   ;@ copy FILE         another fixture copied into the session's folder
//   ;@ exit N            the exit code qvhost must end with (0 when not given)
//   ;@ resources FILE    the module runs beside this string table instead of its own
//   ;@ nosave            the session saves nothing
//   ;@ keepgoing         the script feeds refused input on purpose: carry on after it
// With QVHX_E2E_UPDATE=1 in the environment the transcript is written to expected.txt
// instead of compared (for a new case; read it through before keeping it).
#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "transcript.h"

#if !defined(_WIN32)
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

struct Options {
    std::map<std::string, std::string> paths;
    fs::path caseDir;
};

struct Directives {
    bool keepGoing = false;
    std::string drawing;
    std::vector<std::string> copies;
    std::string resources;
    int exitCode = 0;
    bool save = true;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && i + 1 < argc)
            options.paths[arg.substr(2)] = argv[++i];
        else
            options.caseDir = arg;
    }
    for (const char* required : {"qvhost", "module", "fixtures", "work"})
        if (!options.paths.count(required)) {
            std::cerr << "missing --" << required << "\n";
            return false;
        }
    return !options.caseDir.empty();
}

bool parseDirectives(const std::string& script, Directives& d, std::string& error)
{
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(";@", 0) != 0)
            continue;
        std::istringstream words(line.substr(2));
        std::string key, value;
        words >> key >> value;
        if (key == "drawing")
            d.drawing = value;
        else if (key == "copy")
            d.copies.push_back(value);
        else if (key == "exit")
            d.exitCode = std::atoi(value.c_str());
        else if (key == "resources")
            d.resources = value;
        else if (key == "nosave")
            d.save = false;
        else if (key == "keepgoing")
            d.keepGoing = true;
        else {
            error = "unknown directive: " + line;
            return false;
        }
    }
    return true;
}

#if defined(_WIN32)
// One argument as the C runtime splits a command line: quoted, with the backslashes
// before a quote (and before the closing one) doubled.
std::wstring quoteArgument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Runs a program with its arguments as they are (no shell), output to files, in `cwd`.
int runProgram(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out,
               const fs::path& err)
{
    std::wstring commandLine;
    for (const std::string& a : args)
        commandLine += (commandLine.empty() ? L"" : L" ") + quoteArgument(fs::path(a).wstring());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const wchar_t* path, DWORD access, DWORD disposition) {
        return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE outFile = open(out.wstring().c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE errFile = open(err.wstring().c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    int code = -1;
    if (in != INVALID_HANDLE_VALUE && outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = outFile;
        startup.hStdError = errFile;
        PROCESS_INFORMATION process{};
        const std::wstring program = fs::path(args[0]).wstring();
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           cwd.wstring().c_str(), &startup, &process)) {
            DWORD exitCode = 0;
            code = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                           GetExitCodeProcess(process.hProcess, &exitCode)
                       ? static_cast<int>(exitCode)
                       : -2;
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    for (HANDLE h : {in, outFile, errFile})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return code;
}
#else
// Runs a program with its arguments as they are (no shell), output to files, in `cwd`.
int runProgram(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out,
               const fs::path& err)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(before);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -2;
    return WEXITSTATUS(status);
}
#endif

// The module copied beside another string table, so that its own loader finds that one.
bool moduleWithResources(const Options& options, const std::string& resources,
                         const fs::path& work, fs::path& module, std::string& error)
{
    const fs::path source = options.paths.at("module");
    const fs::path folder = work / "module";
    fs::create_directories(folder);
    const fs::path table = fs::path(options.paths.count("resources") ? options.paths.at("resources") : "") / resources;
    std::error_code ec;
    fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::copy_file(table, folder / (source.stem().string() + "Res.dll"), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot place the module beside " + table.string() + ": " + ec.message();
        return false;
    }
    module = folder / source.filename();
    return true;
}

int fail(const std::string& caseName, const std::string& what)
{
    std::cerr << "[" << caseName << "] " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    const std::string caseName = options.caseDir.filename().string();
    const fs::path script = fs::absolute(options.caseDir / "case.scr");
    const std::string scriptText = readFile(script);
    if (scriptText.empty())
        return fail(caseName, "no case.scr in " + options.caseDir.string());

    Directives d;
    std::string error;
    if (!parseDirectives(scriptText, d, error))
        return fail(caseName, error);

    const fs::path work = fs::absolute(fs::path(options.paths.at("work")) / caseName);
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path fixtures = options.paths.at("fixtures");
    std::error_code ec;
    if (!d.drawing.empty())
        fs::copy_file(fixtures / d.drawing, work / "in.json", ec);
    for (const std::string& name : d.copies)
        if (!ec)
            fs::copy_file(fixtures / name, work / name, ec);
    if (ec)
        return fail(caseName, "cannot copy a fixture: " + ec.message());

    fs::path module = fs::absolute(options.paths.at("module"));
    if (!d.resources.empty() && !moduleWithResources(options, d.resources, work, module, error))
        return fail(caseName, error);

    // Paths with '/' on every system, so that the transcript's paths read alike.
    std::vector<std::string> args = {fs::absolute(options.paths.at("qvhost")).string(), "--strict",
                                     "--load", module.generic_string(), "--script", script.generic_string()};
    if (d.save)
        args.insert(args.end(), {"--save", (work / "out.json").generic_string()});
    if (d.keepGoing)
        args.push_back("--keep-going");
    if (!d.drawing.empty())
        args.push_back((work / "in.json").generic_string());

    const int code = runProgram(args, work, work / "transcript.txt", work / "stderr.txt");
    const std::string raw = readFile(work / "transcript.txt");
    const std::string transcript = e2e::normaliseTranscript(raw, work.generic_string());
    int failures = 0;
    if (code != d.exitCode) {
        fail(caseName, "qvhost ended with " + std::to_string(code) + ", expected " + std::to_string(d.exitCode) +
                           "\n" + readFile(work / "stderr.txt"));
        ++failures;
    }

    const fs::path expectedPath = options.caseDir / "expected.txt";
    const char* update = std::getenv("QVHX_E2E_UPDATE");
    if (update && std::string(update) == "1") {
        // The transcript as qvhost wrote it (numbers unrounded), so that it reads as a
        // person saw it; comparisons round both sides.
        std::ofstream(expectedPath, std::ios::binary) << e2e::normaliseTranscript(raw, work.generic_string(), -1);
        std::cout << "[" << caseName << "] wrote " << expectedPath << "\n";
    } else {
        const std::string expected = e2e::normaliseTranscript(readFile(expectedPath), "");
        const std::string difference = e2e::firstDifference(expected, transcript);
        if (!difference.empty()) {
            fail(caseName, "transcript differs at " + difference + "\n  (whole transcript: " +
                               (work / "transcript.txt").string() + ")");
            ++failures;
        }
    }

    const fs::path checks = options.caseDir / "checks.txt";
    if (fs::exists(checks)) {
        if (!options.paths.count("checker"))
            return fail(caseName, "checks.txt but no --checker");
        const int checked = runProgram({fs::absolute(options.paths.at("checker")).string(),
                                        (work / "in.json").string(), (work / "out.json").string(),
                                        fs::absolute(checks).string()},
                                       work, work / "checks-out.txt", work / "checks-err.txt");
        if (checked != 0) {
            fail(caseName, "checks of the saved drawing failed:\n" + readFile(work / "checks-out.txt") +
                               readFile(work / "checks-err.txt"));
            ++failures;
        }
    }
    if (failures == 0)
        std::cout << "[" << caseName << "] ok\n";
    return failures == 0 ? 0 : 1;
}
