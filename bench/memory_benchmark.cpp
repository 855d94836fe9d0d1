// Host memory per text object: the heap a drawing holds once loaded, and once a
// command has changed every text object (open states, the undo journal, the previous
// selection).
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/memory_use.h"
#include "bench/summary.h"

namespace qvbench {

namespace {

void runMemory(benchmark::State& state)
{
    BenchHost& host = BenchHost::instance();
    const auto n = static_cast<std::size_t>(state.range(0));
    double afterLoad = 0.0, afterCommand = 0.0;
    for (auto _ : state) {
        host.closeDrawing();
        const double before = static_cast<double>(heapInUse());
        host.useDrawing(n, false);
        // The benchmark's own list of the text objects is not the host's.
        const double ours = static_cast<double>(host.writableTexts().capacity() * sizeof(QvDbObjectId));
        afterLoad = static_cast<double>(heapInUse()) - before - ours;
        host.run(L"SCALETEXT", {L"ALL", L"", L"Existing", L"S", L"2"});
        afterCommand = static_cast<double>(heapInUse()) - before - ours;
        if (const std::string fault = host.check(); !fault.empty())
            state.SkipWithError(fault.c_str());
        host.undo();
    }
    const double texts = static_cast<double>(host.counts().texts);
    state.counters[kCounterTexts] = texts;
    state.counters[kCounterHeldAfterLoad] = texts > 0 ? afterLoad / texts : 0.0;
    state.counters[kCounterHeldAfterCommand] = texts > 0 ? afterCommand / texts : 0.0;
}

}  // namespace

void registerMemoryBenchmarks(const std::vector<std::size_t>& sizes)
{
    for (std::size_t n : sizes)
        benchmark::RegisterBenchmark(kMemory, runMemory)
            ->Arg(static_cast<std::int64_t>(n))
            ->Iterations(1)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

}  // namespace qvbench
