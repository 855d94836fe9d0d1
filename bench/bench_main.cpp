// qvbench: the commands, the floor, drawing files and memory at each size, then the
// summary table with the targets.
//
//   qvbench [--sizes=1000,10000,...] [--workdir=FOLDER] [Google Benchmark options]
//
// Sizes are text objects per drawing (default 1000,10000,100000); files for the load
// and save runs go to the work folder (default $TMPDIR or /tmp) and are removed after.
// Every run is repeated five times (--benchmark_repetitions changes that).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/size_list.h"
#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/summary.h"

namespace {

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes{1'000, 10'000, 100'000};
    const char* tmp = std::getenv("TMPDIR");
    std::string workFolder = tmp && *tmp ? tmp : "/tmp";
    std::vector<char*> rest{argv[0]};
    // Each run five times unless told otherwise: the summary takes the fastest.
    static char defaultRepetitions[] = "--benchmark_repetitions=5";
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!repetitionsGiven)
        rest.push_back(defaultRepetitions);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            if (!qvbench::parseSizes(argv[i] + 8, sizes)) {
                std::fprintf(stderr, "qvbench: --sizes takes a comma-separated list of counts, e.g. 1000,10000\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--workdir=", 10) == 0) {
            workFolder = argv[i] + 10;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;

    // Grouped by size, so that each drawing is generated and loaded once.
    for (std::size_t n : sizes) {
        qvbench::registerCommandBenchmarks({n});
        qvbench::registerFileBenchmarks({n}, workFolder);
        qvbench::registerMemoryBenchmarks({n});
        qvbench::registerUndoBenchmarks({n});
        // A picture of a million texts is some 0.9 GB of SVG: pictures stop at 100,000.
        if (n <= 100'000)
            qvbench::registerDrawingRenderBenchmarks({n});
    }
    // Paragraph lengths up to the one that once took close to a minute.
    qvbench::registerRenderBenchmarks({1'500, 3'000, 6'000, 12'000});
    qvbench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qvbench::printSummary(reporter.measurements());
    benchmark::Shutdown();
    return 0;
}
