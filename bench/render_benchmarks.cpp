// Pictures: RENDER of one paragraph of n characters, the whole picture as SVG text
// (the time per character stays flat as the paragraph grows when drawing is linear),
// and RENDER of a whole generated drawing: time and picture size per text object.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/summary.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/render/render_svg.h"

namespace qvbench {

namespace {

// One MTEXT of `chars` characters of words, wrapped at a width of 200.
std::string paragraphDrawing(std::size_t chars)
{
    // None of these words needs escaping in JSON, so the contents can be pasted into the drawing
    // text as they are.
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing"};
    std::string contents;
    for (std::size_t i = 0; contents.size() < chars; ++i)
        contents += std::string(words[i % 7]) + " ";
    // The loop ends on a whole word at or past the length, and this cuts it to size: for 10
    // characters, "lorem ipsum " (12) becomes "lorem ipsu".
    contents.resize(chars);
    return "{\"format\": \"qvhx-drawing\", \"version\": 1, \"sysvars\": {},"
           "\"ucs\": {\"origin\": [0, 0, 0], \"xaxis\": [1, 0, 0], \"yaxis\": [0, 1, 0]},"
           "\"annotationScale\": {\"name\": \"1:1\", \"paper\": 1.0, \"drawing\": 1.0},"
           "\"layers\": [{\"name\": \"0\", \"locked\": false}],"
           "\"styles\": [{\"name\": \"Standard\", \"font\": \"DejaVuSans.ttf\", \"widthFactor\": 1.0, \"oblique\": 0.0}],"
           "\"blocks\": [], \"entities\": [{\"type\": \"MTEXT\", \"handle\": \"1A\", \"layer\": \"0\","
           "\"normal\": [0, 0, 1], \"annotative\": false, \"contents\": \"" +
           contents +
           "\", \"style\": \"Standard\", \"location\": [0, 0, 0], \"direction\": [1, 0, 0], \"attachment\": 1,"
           "\"width\": 200, \"textHeight\": 2.5, \"lineSpacingFactor\": 1.0}]}";
}

// Building and loading the drawing stay outside the timed loop, so the time is that of rendering
// alone. A drawing that does not load skips the benchmark with the loader's message.
void runRenderParagraph(benchmark::State& state)
{
    const auto chars = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    if (!qvsim::loadDrawingString(paragraphDrawing(chars), db, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Ownership of the database is handed on here, so db must not be used afterwards.
    const qvsim::Document doc(std::move(db), std::string());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The string is made and destroyed inside the iteration, so its allocation and release are
        // part of the time.
        const std::string svg = qvsim::renderDrawingSvgText(doc, qvsim::RenderOptions{});
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters[kCounterChars] = static_cast<double>(chars);
    // The rate is characters per second, and kInvert turns it into seconds per character: 1,000
    // characters over 10 iterations in 0.001 s is 10,000,000 per second, inverted 1e-7 s, or 100
    // ns.
    state.counters["ns_per_char"] = benchmark::Counter(
        static_cast<double>(chars) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters[kCounterBytes] = static_cast<double>(bytes);
}

void runRenderDrawing(benchmark::State& state)
{
    BenchHost& host = BenchHost::instance();
    // Must come before currentDocument, which is then asked for the drawing to render.
    host.useDrawing(static_cast<std::size_t>(state.range(0)));
    const qvsim::Document* doc = qvsim::currentDocument();
    if (!doc) {
        state.SkipWithError("no drawing is current");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = qvsim::renderDrawingSvgText(*doc, qvsim::RenderOptions{});
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    // Taken from the host's own count and not from the benchmark's argument; the summary groups
    // the runs by this value.
    const auto texts = static_cast<double>(host.counts().texts);
    state.counters[kCounterTexts] = texts;
    // The summary leaves out a whole-drawing run that lacks this counter or the text count.
    state.counters[kCounterSvgBytes] = static_cast<double>(bytes);
    state.counters["ns_per_text"] = benchmark::Counter(texts * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// One registration per size, all under one name with the size as the argument. UseRealTime makes
// wall time the measure that decides the number of iterations.
void registerDrawingRenderBenchmarks(const std::vector<std::size_t>& sizes)
{
    for (std::size_t n : sizes)
        benchmark::RegisterBenchmark(kRenderDrawing, runRenderDrawing)
            ->Arg(static_cast<std::int64_t>(n))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

// The argument is a length in characters here, not a number of text objects.
void registerRenderBenchmarks(const std::vector<std::size_t>& chars)
{
    for (std::size_t n : chars)
        benchmark::RegisterBenchmark(kRenderParagraph, runRenderParagraph)
            ->Arg(static_cast<std::int64_t>(n))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

}  // namespace qvbench
