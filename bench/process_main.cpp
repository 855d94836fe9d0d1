// qvbench-process: whole qvhost runs, as a user starts them: load a generated drawing,
// run SCALETEXT over everything, save. Wall time and peak resident memory per size.
//
//   qvbench-process [--sizes=1000,10000,...] [--workdir=FOLDER] [--qvhost=PATH]
//
// The peak memory per text object is the run's peak less that of a run on an empty
// drawing, over the text objects.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench/size_list.h"
#include "bench/drawing_generator.h"

// Writes two command scripts, then for each size generates a drawing, runs qvhost on it as a child
// process and prints a table row from the child's wall time and peak memory. The empty drawing
// runs first, because its peak is subtracted from each later one. A failure travels up as a
// RunResult with ok false and a reason: for the empty drawing it ends the program, for a sized one
// it fills that row and makes the exit status 1.
extern char** environ;

namespace {

// When ok is false, why holds the reason. The two figures may be filled even then, if the child
// ran but ended badly.
struct RunResult {
    bool ok = false;
    double seconds = 0.0;
    double peakBytes = 0.0;
    std::string why;
};

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// Runs the program with its output into `outputPath`; the child's own peak memory
// comes from wait4, not from the children counted so far.
RunResult runProgram(const std::vector<std::string>& args, const std::string& outputPath)
{
    RunResult r;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The pointers lead into the strings of args, which outlive the call, and posix_spawn finds
    // the end of the list by this null.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: it copies whatever descriptor 1 is by then, so standard error lands in
    // the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number and does not report through errno, so strerror takes
    // its result.
    if (spawned != 0) {
        r.why = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return r;
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) {
        r.why = "lost the child process";
        return r;
    }
    // Read after the wait, so the time covers the child's start, its work and its exit.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB: 50,000 becomes 51,200,000 bytes.
    r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A child ended by a signal has no exit status and is reported as -1.
    if (!r.ok)
        r.why = "qvhost ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                " (see " + outputPath + ")";
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes{1'000, 10'000, 100'000};
    const char* tmp = std::getenv("TMPDIR");
    std::string work = tmp && *tmp ? tmp : "/tmp";
    std::string qvhost = std::string(QVHX_BIN_DIR) + "/qvhost";
    for (int i = 1; i < argc; ++i) {
        // When parseSizes refuses the list, the argument falls through the tests below to the
        // usage text and exit status 2.
        if (std::strncmp(argv[i], "--sizes=", 8) == 0 && qvbench::parseSizes(argv[i] + 8, sizes))
            continue;
        if (std::strncmp(argv[i], "--workdir=", 10) == 0) {
            work = argv[i] + 10;
            continue;
        }
        if (std::strncmp(argv[i], "--qvhost=", 9) == 0) {
            qvhost = argv[i] + 9;
            continue;
        }
        std::fprintf(stderr, "usage: qvbench-process [--sizes=N,...] [--workdir=FOLDER] [--qvhost=PATH]\n");
        return 2;
    }
    const std::string module = std::string(QVHX_BIN_DIR) + "/qvTscale.crx";
    // A drawing without text objects ends the command at the selection, so its script
    // stops there: the answers after it would be read as commands and refused.
    const std::string script = work + "/qvbench-process.scr";
    const std::string emptyScript = work + "/qvbench-process-empty.scr";
    if (!writeFile(script, "SCALETEXT\nALL\n\nExisting\n5\n") || !writeFile(emptyScript, "SCALETEXT\nALL\n\n")) {
        std::fprintf(stderr, "qvbench-process: cannot write %s\n", script.c_str());
        return 7;
    }

    // The drawing's size is stored before the first early return, so a failed row can still show
    // it.
    auto runSize = [&](std::size_t n, double& fileBytes) {
        const std::string drawing = work + "/qvbench-process-" + std::to_string(n) + ".json";
        const std::string saved = work + "/qvbench-process-" + std::to_string(n) + "-saved.json";
        const std::string json = qvbench::generateDrawing(n);
        fileBytes = static_cast<double>(json.size());
        if (!writeFile(drawing, json))
            return RunResult{false, 0, 0, "cannot write " + drawing};
        RunResult r = runProgram({qvhost, "--strict", "--load", module, "--script", n == 0 ? emptyScript : script,
                                  "--save", saved, drawing},
                                 work + "/qvbench-process.out");
        // Both drawings go whether the run passed or not; the output file stays, since the failure
        // text points to it.
        std::remove(drawing.c_str());
        std::remove(saved.c_str());
        return r;
    };

    double emptyBytes = 0.0;
    const RunResult empty = runSize(0, emptyBytes);
    if (!empty.ok) {
        std::fprintf(stderr, "qvbench-process: %s\n", empty.why.c_str());
        return 1;
    }
    std::printf("\n## Whole qvhost runs: load + SCALETEXT (Existing, new height) + save\n\n");
    std::printf("| text objects | drawing MB | wall time s | peak memory MB | peak B/text |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    std::printf("| 0 | %.3f | %.3f | %.1f | - |\n", emptyBytes / 1e6, empty.seconds, empty.peakBytes / 1e6);
    int status = 0;
    for (std::size_t n : sizes) {
        double bytes = 0.0;
        const RunResult r = runSize(n, bytes);
        if (!r.ok) {
            std::printf("| %zu | %.1f | failed: %s | | |\n", n, bytes / 1e6, r.why.c_str());
            status = 1;
            continue;
        }
        // A peak of 21,000,000 bytes against 20,000,000 for the empty drawing gives 1000 B/text at
        // 1,000 texts. The division needs n above zero, which parseSizes and the default list
        // ensure.
        std::printf("| %zu | %.1f | %.3f | %.1f | %.0f |\n", n, bytes / 1e6, r.seconds, r.peakBytes / 1e6,
                    (r.peakBytes - empty.peakBytes) / static_cast<double>(n));
        std::fflush(stdout);
    }
    std::remove(script.c_str());
    std::remove(emptyScript.c_str());
    return status;
}
