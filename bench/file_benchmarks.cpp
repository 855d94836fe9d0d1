// Drawing files: loading and saving the host's own file of each benchmark drawing, as
// OPEN and SAVE do it (read whole, parse, check and build; write beside, flush, rename).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/summary.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"

namespace qvbench {

namespace {

// Times loadDrawingFile and saveDrawingFile for each requested size, with the shared BenchHost
// supplying the drawing. Registration stores the work folder first, because the runs start later
// and build their paths from it. Loads read a file that is written once per size and kept until
// the process exits; saves write to a path of their own and remove it after measuring its length.
std::string g_workFolder = "/tmp";

// The files made for loading, removed when the run ends.
struct MadeFiles {
    std::map<std::size_t, std::string> paths;
    ~MadeFiles()
    {
        for (const auto& [n, path] : paths)
            std::remove(path.c_str());
    }
};

std::string filePath(std::size_t n, const char* what)
{
    return g_workFolder + "/qvbench-" + std::to_string(n) + "-" + what + ".json";
}

// The drawing as the host saves it: the file that load reads.
const std::string& savedFile(std::size_t n)
{
    // The library may call a benchmark function several times to settle its iteration count, so
    // the file is saved only on the first call for each size. As a static, the map is destroyed at
    // normal exit, which deletes the files.
    static MadeFiles made;
    auto& paths = made.paths;
    if (auto it = paths.find(n); it != paths.end())
        return it->second;
    const qvsim::Database& db = BenchHost::instance().useDrawing(n);
    std::string path = filePath(n, "saved"), error;
    if (!qvsim::saveDrawingFile(db, path, error)) {
        std::fprintf(stderr, "qvbench: cannot save %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    // References into a std::map survive later insertions, so a caller may keep this one while
    // other sizes are added.
    return paths.emplace(n, std::move(path)).first->second;
}

double fileSize(const std::string& path)
{
    // Opening at the end makes tellg the file's length; a file that cannot be opened counts as 0
    // bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<double>(in.tellg()) : 0.0;
}

void runLoad(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string& path = savedFile(n);
    for (auto _ : state) {
        std::unique_ptr<qvsim::Database> db;
        std::string error;
        if (!qvsim::loadDrawingFile(path, db, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Freeing the database is kept off the clock; left to the end of the scope, its
        // destruction would count as load time.
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    const double bytes = fileSize(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * static_cast<double>(state.iterations())));
    state.counters[kCounterTexts] = static_cast<double>(BenchHost::instance().counts().texts);
    state.counters[kCounterBytes] = bytes;
}

void runSave(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const qvsim::Database& db = BenchHost::instance().useDrawing(n);
    const std::string path = filePath(n, "save");
    for (auto _ : state) {
        std::string error;
        if (!qvsim::saveDrawingFile(db, path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    const double bytes = fileSize(path);
    // Must follow fileSize, which reads the length from disk.
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * static_cast<double>(state.iterations())));
    state.counters[kCounterTexts] = static_cast<double>(BenchHost::instance().counts().texts);
    state.counters[kCounterBytes] = bytes;
}

}  // namespace

void registerFileBenchmarks(const std::vector<std::size_t>& sizes, const std::string& workFolder)
{
    g_workFolder = workFolder;
    for (std::size_t n : sizes) {
        const auto arg = static_cast<std::int64_t>(n);
        // Wall time is reported because CPU time would leave out waiting for the disk.
        benchmark::RegisterBenchmark(kLoad, runLoad)->Arg(arg)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(kSave, runSave)->Arg(arg)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

}  // namespace qvbench
