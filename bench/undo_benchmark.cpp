// The undo history's memory: what ten SCALETEXT runs over every text leave held, against
// the drawing's own heap, and what many cancelled commands leave (they change nothing).
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/memory_use.h"
#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"

namespace qvbench {

namespace {

// Loads a drawing, scales its texts ten times, then starts and cancels the command 300,000 times,
// reading the heap between the phases. Each heap figure is the difference of two readings, so the
// order of phases and readings must stay as it is; the history's own size is asked of the database
// and reported beside them.
constexpr int kRuns = 10;
constexpr int kCancelled = 300'000;

void runUndoHistory(benchmark::State& state)
{
    BenchHost& host = BenchHost::instance();
    const auto n = static_cast<std::size_t>(state.range(0));
    double drawing = 0.0, afterRuns = 0.0, history = 0.0, afterCancels = 0.0;
    for (auto _ : state) {
        // The previous drawing has to go before the first reading, or its release would make the
        // new one look smaller.
        host.closeDrawing();
        const double before = static_cast<double>(heapInUse());
        qvsim::Database& db = host.useDrawing(n, false);
        const double loaded = static_cast<double>(heapInUse());
        drawing = loaded - before;
        for (int i = 0; i < kRuns; ++i)
            host.run(L"SCALETEXT", {L"ALL", L"", L"Existing", L"S", L"1.01"});
        afterRuns = static_cast<double>(heapInUse()) - loaded;
        history = static_cast<double>(qvsim::undoHistoryBytes(db));
        const double settled = static_cast<double>(heapInUse());
        for (int i = 0; i < kCancelled; ++i)
            host.run(L"SCALETEXT", {L"^C"});
        afterCancels = static_cast<double>(heapInUse()) - settled;
        // Checked after the last reading, so that nothing the check allocates enters the figures.
        if (const std::string fault = host.check(); !fault.empty())
            state.SkipWithError(fault.c_str());
    }
    state.counters["drawing_MB"] = drawing / 1e6;
    state.counters["held_after_10_runs_MB"] = afterRuns / 1e6;
    state.counters["history_MB"] = history / 1e6;
    state.counters["held_after_300k_cancels_B"] = afterCancels;
}

}  // namespace

// One iteration is enough, as it already runs 300,010 commands and the counters keep only the last
// iteration's figures.
void registerUndoBenchmarks(const std::vector<std::size_t>& sizes)
{
    for (std::size_t n : sizes)
        benchmark::RegisterBenchmark("undo_history", runUndoHistory)
            ->Arg(static_cast<std::int64_t>(n))
            ->Iterations(1)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

}  // namespace qvbench
