// The summary table of a benchmark run, with the targets it is held to.
#include "bench/summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <optional>
#include <set>
#include <unistd.h>

namespace qvbench {

namespace {

// Collects benchmark runs as Measurements and turns them into Markdown tables and a list of
// targets. ReportRuns brings each time to nanoseconds per iteration and stores it with its family,
// text count and counters; printSummary then lays a Table over that list and asks it for figures.
// A missing figure travels as an empty optional: cell prints it as "-", worst passes it over, and
// printTarget reports "not measured" when nothing is left. Family and counter names join the two
// halves, so a benchmark must use the names the summary looks up.
double nanosecondsPer(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond: return 1.0;
    case benchmark::kMicrosecond: return 1e3;
    case benchmark::kMillisecond: return 1e6;
    case benchmark::kSecond: return 1e9;
    }
    return 1.0;
}

// Sets a comma wherever the digits left are a multiple of three: in 10000 that is at i = 2, giving
// 10,000. Expects n of zero or more, since a minus sign would count as a digit.
std::string grouped(long long n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A read-only view of the measurements by family and text count. It holds a reference, so the
// vector must outlive it and stay unchanged, and each lookup scans the whole list. The figures
// come back empty when the run, or a value they need, is absent.
class Table {
public:
    explicit Table(const std::vector<Measurement>& all) : m_all(all)
    {
        // The set gives the tables their rows in rising order, each size once. Runs without a text
        // count go in as size 0.
        for (const Measurement& m : all)
            m_sizes.insert(m.texts);
    }

    const std::set<long long>& sizes() const { return m_sizes; }

    // Of repeated runs the fastest: on a shared machine other work only ever adds time.
    const Measurement* find(const std::string& family, long long texts) const
    {
        // Stays null when nothing matches; otherwise it points into the caller's vector.
        const Measurement* best = nullptr;
        for (const Measurement& m : m_all)
            if (m.family == family && m.texts == texts && (!best || m.nsPerIteration < best->nsPerIteration))
                best = &m;
        return best;
    }

    // An iteration of 2,000,000 ns over 10,000 texts gives 200 ns. Size 0 gives no figure, which
    // also avoids dividing by zero.
    std::optional<double> perObject(const std::string& family, long long texts) const
    {
        const Measurement* m = find(family, texts);
        if (!m || texts <= 0)
            return std::nullopt;
        return m->nsPerIteration / static_cast<double>(texts);
    }

    // Compares the family with the floor at the same size: 200 ns against a floor of 50 ns gives
    // 4.0. Without a floor above zero there is no ratio.
    std::optional<double> ratio(const std::string& family, long long texts) const
    {
        const auto cmd = perObject(family, texts), floor = perObject(kFloor, texts);
        if (!cmd || !floor || *floor <= 0.0)
            return std::nullopt;
        return *cmd / *floor;
    }

    std::optional<double> megabytesPerSecond(const std::string& family, long long texts) const
    {
        const Measurement* m = find(family, texts);
        if (!m || m->nsPerIteration <= 0.0)
            return std::nullopt;
        auto bytes = m->counters.find(kCounterBytes);
        if (bytes == m->counters.end())
            return std::nullopt;
        // Both values are per iteration: 5,000,000 bytes in 20,000,000 ns is 5 MB in 0.02 s, or
        // 250 MB/s.
        return bytes->second / 1e6 / (m->nsPerIteration * 1e-9);
    }

    // The value belongs to the fastest run of that family and size; it is not the best value among
    // the repetitions.
    std::optional<double> counter(const std::string& family, long long texts, const char* name) const
    {
        const Measurement* m = find(family, texts);
        if (!m)
            return std::nullopt;
        auto it = m->counters.find(name);
        return it == m->counters.end() ? std::nullopt : std::optional<double>(it->second);
    }

private:
    const std::vector<Measurement>& m_all;
    std::set<long long> m_sizes;
};

// The suffix goes only on a real figure, so a missing one is a plain "-".
std::string cell(std::optional<double> v, int decimals, const char* suffix = "")
{
    return v ? fixed(*v, decimals) + suffix : "-";
}

// The verdict compares figure, while shown is only its rounded text. A ratio of 5.04 against a
// limit of 5.0 prints as 5.0x and is still missed.
struct Target {
    std::string what;
    std::optional<double> figure;
    std::string shown;
    bool atMost;
    double limit;
};

void printTarget(const Target& t)
{
    // A figure equal to the limit counts as met in both directions.
    const char* verdict = !t.figure ? "not measured" : (t.atMost ? *t.figure <= t.limit : *t.figure >= t.limit) ? "met" : "MISSED";
    std::printf("| %s | %s | %s |\n", t.what.c_str(), t.figure ? t.shown.c_str() : "-", verdict);
}

}  // namespace

SummaryReporter::SummaryReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        // A failed run has no time to compare, and aggregates such as the mean or median are not
        // runs of their own, so neither may enter the search for the fastest.
        if (r.error_occurred || r.run_type != Run::RT_Iteration)
            continue;
        Measurement m;
        // The function name leaves out the arguments, so all sizes of one benchmark fall into one
        // family.
        m.family = r.run_name.function_name;
        // The reported time is per iteration in the run's own unit: 2.5 in milliseconds is stored
        // as 2,500,000.
        m.nsPerIteration = r.GetAdjustedRealTime() * nanosecondsPer(r.time_unit);
        for (const auto& [name, counter] : r.counters)
            m.counters[name] = counter.value;
        // A run without this counter, such as a paragraph render, keeps texts at 0.
        if (auto it = m.counters.find(kCounterTexts); it != m.counters.end())
            m.texts = static_cast<long long>(it->second);
        m_measurements.push_back(std::move(m));
    }
}

void printSummary(const std::vector<Measurement>& measurements)
{
    const Table t(measurements);
    const char* const commands[] = {kScaleExisting, kScaleTopLeft, kScaleFactor, kJustifyMiddle};

    std::printf("\n## Commands: ns per text object (ratio to the floor)\n\n");
    std::printf("Per text object of the drawing. The commands select everything and work on the 93%% of the\n"
                "texts that can change (the rest are RTEXT or on the locked layer; height mode then passes the\n"
                "annotative ones over); the floor opens each of those for write, scales it and closes it.\n"
                "Times are the fastest of the repetitions; a ratio is the command's over the floor's.\n\n");
    std::printf("| text objects | floor | SCALETEXT Existing | SCALETEXT TL | SCALETEXT factor | JUSTIFYTEXT MC |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (long long n : t.sizes()) {
        // The sizes come from all families together, so those without a floor run are passed over
        // here.
        if (!t.find(kFloor, n))
            continue;
        std::printf("| %s | %s", grouped(n).c_str(), cell(t.perObject(kFloor, n), 0).c_str());
        for (const char* c : commands)
            std::printf(" | %s (%s)", cell(t.perObject(c, n), 0).c_str(), cell(t.ratio(c, n), 1, "x").c_str());
        std::printf(" |\n");
    }

    const char* const oneKind[] = {kJustifyOnText, kScaleTopLeftOnText, kJustifyOnMText, kJustifyOnNewMText,
                                   kScaleExistingOnMText, kScaleTopLeftOnMText};
    std::printf("\n## One kind: ns per text object\n\n");
    std::printf("Drawings of TEXT only (the plan's 15 justifications, rotations and styles) or of MTEXT only\n"
                "(three lines, the 9 attachments, every other one wrapped). \"first\" is the paragraphs' first\n"
                "command since the drawing was opened, which lays each one out; later ones reuse its size.\n\n");
    std::printf("| text objects | JUSTIFYTEXT MC on TEXT | SCALETEXT TL on TEXT | JUSTIFYTEXT MC on MTEXT |"
                " JUSTIFYTEXT MC on MTEXT, first | SCALETEXT Existing on MTEXT | SCALETEXT TL on MTEXT |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (long long n : t.sizes()) {
        if (!t.find(kJustifyOnText, n))
            continue;
        std::printf("| %s", grouped(n).c_str());
        for (const char* c : oneKind)
            std::printf(" | %s", cell(t.perObject(c, n), 0).c_str());
        std::printf(" |\n");
    }

    std::printf("\n## Drawing files and memory\n\n");
    std::printf("| text objects | file MB | load MB/s | save MB/s | held B/text after load | held B/text after SCALETEXT |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (long long n : t.sizes()) {
        // One of the two families is enough for a row; the cells of the other then show "-".
        if (!t.find(kLoad, n) && !t.find(kMemory, n))
            continue;
        const auto bytes = t.counter(kLoad, n, kCounterBytes);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", grouped(n).c_str(),
                    cell(bytes ? std::optional<double>(*bytes / 1e6) : std::nullopt, 1).c_str(),
                    cell(t.megabytesPerSecond(kLoad, n), 0).c_str(), cell(t.megabytesPerSecond(kSave, n), 0).c_str(),
                    cell(t.counter(kMemory, n, kCounterHeldAfterLoad), 0).c_str(),
                    cell(t.counter(kMemory, n, kCounterHeldAfterCommand), 0).c_str());
    }

    // RENDER of one paragraph, the fastest run of each length.
    std::map<long long, double> renderNs;
    // Paragraph renders carry no text count, so they all sit at size 0 in the Table, where their
    // lengths could not be told apart. This map is keyed by length in characters instead.
    for (const Measurement& m : measurements) {
        const auto chars = m.counters.find(kCounterChars);
        if (m.family != kRenderParagraph || chars == m.counters.end())
            continue;
        const auto n = static_cast<long long>(chars->second);
        // The count test comes first because the index operator would insert a time of 0 for a new
        // length, which no run could beat.
        if (!renderNs.count(n) || m.nsPerIteration < renderNs[n])
            renderNs[n] = m.nsPerIteration;
    }
    if (!renderNs.empty()) {
        std::printf("\n## Pictures: RENDER of one paragraph (the whole SVG)\n\n");
        std::printf("| characters | ms | ns per character |\n|---:|---:|---:|\n");
        for (const auto& [n, ns] : renderNs)
            std::printf("| %s | %s | %s |\n", grouped(n).c_str(), fixed(ns / 1e6, 2).c_str(),
                        fixed(ns / static_cast<double>(n), 0).c_str());
    }

    // RENDER of the whole drawing, the fastest run of each size.
    std::map<long long, std::pair<double, double>> drawingRender;  // ns, SVG bytes
    for (const Measurement& m : measurements) {
        const auto texts = m.counters.find(kCounterTexts);
        const auto bytes = m.counters.find(kCounterSvgBytes);
        if (m.family != kRenderDrawing || texts == m.counters.end() || bytes == m.counters.end())
            continue;
        const auto n = static_cast<long long>(texts->second);
        // Time and picture size are replaced together, so both columns describe the same run.
        if (!drawingRender.count(n) || m.nsPerIteration < drawingRender[n].first)
            drawingRender[n] = {m.nsPerIteration, bytes->second};
    }
    if (!drawingRender.empty()) {
        std::printf("\n## Pictures: RENDER of the whole drawing (the SVG text)\n\n");
        std::printf("| text objects | ms | ns per text | SVG MB | SVG bytes per text |\n|---:|---:|---:|---:|---:|\n");
        for (const auto& [n, r] : drawingRender)
            std::printf("| %s | %s | %s | %s | %s |\n", grouped(n).c_str(), fixed(r.first / 1e6, 1).c_str(),
                        fixed(r.first / static_cast<double>(n), 0).c_str(), fixed(r.second / 1e6, 1).c_str(),
                        fixed(r.second / static_cast<double>(n), 0).c_str());
    }

    // Each target over every size measured: the worst figure decides.
    auto worst = [&](auto figure, bool largest) {
        // Stays empty only if no size has a figure. Costs take the largest and rates the smallest:
        // ratios of 3.1, 4.8 and 4.2 give 4.8.
        std::optional<double> w;
        for (long long n : t.sizes())
            if (const std::optional<double> v = figure(n))
                w = !w ? *v : largest ? std::max(*w, *v) : std::min(*w, *v);
        return w;
    };
    auto ratioTarget = [&](const char* family, const char* label, double limit) {
        const auto w = worst([&](long long n) { return t.ratio(family, n); }, true);
        return Target{label, w, cell(w, 1, "x"), true, limit};
    };
    std::printf("\n## Targets (the worst figure over the sizes measured)\n\n");
    std::printf("| target | figure | |\n|---|---:|---|\n");
    printTarget(ratioTarget(kScaleExisting, "SCALETEXT Existing <= 5x the floor per object", 5.0));
    printTarget(ratioTarget(kJustifyMiddle, "JUSTIFYTEXT MC <= 15x the floor per object", 15.0));
    printTarget(ratioTarget(kScaleTopLeft, "SCALETEXT TL <= 30x the floor per object", 30.0));
    auto nsTarget = [&](const char* family, const char* label, double limit) {
        const auto w = worst([&](long long n) { return t.perObject(family, n); }, true);
        return Target{label, w, cell(w, 0, " ns"), true, limit};
    };
    printTarget(nsTarget(kJustifyOnText, "JUSTIFYTEXT on TEXT <= 1.0 us per object", 1000.0));
    printTarget(nsTarget(kScaleTopLeftOnText, "SCALETEXT TL on TEXT <= 2.0 us per object", 2000.0));
    // The joined label is a temporary that lasts until the end of the statement, and Target copies
    // it into a string of its own before that.
    for (const char* family : {kJustifyOnMText, kJustifyOnNewMText, kScaleExistingOnMText, kScaleTopLeftOnMText})
        printTarget(nsTarget(family, (std::string(family) + " <= 1.0 us per object").c_str(), 1000.0));

    // Growth from 10,000 to 1,000,000 text objects, for the floor and every command.
    std::optional<double> growth;
    std::string growthOf;
    for (const char* family : {kFloor, kScaleExisting, kScaleTopLeft, kScaleFactor, kJustifyMiddle}) {
        const auto small = t.perObject(family, 10'000), large = t.perObject(family, 1'000'000);
        // A family counts only when both sizes were measured, and the steepest growth is kept with
        // its name: 200 ns rising to 250 ns is 1.25x, within the limit of 1.3.
        if (small && large && *small > 0.0 && (!growth || *large / *small > *growth)) {
            growth = *large / *small;
            growthOf = family;
        }
    }
    // Without a growth figure the text built here is not printed, as printTarget puts "-" in its
    // place.
    printTarget({"per-object cost at 1,000,000 <= 1.3x that at 10,000", growth,
                 cell(growth, 2, "x") + " (" + growthOf + ")", true, 1.3});
    // A rate over files of a megabyte and more: a smaller file's save is mostly the two
    // flushes to disk that make it atomic, a fixed few milliseconds (the table above
    // shows those figures too).
    auto rate = [&](const char* family) {
        return worst(
            [&](long long n) -> std::optional<double> {
                const auto bytes = t.counter(family, n, kCounterBytes);
                // A file of 400,000 bytes gives no rate here and so cannot become the worst
                // figure.
                if (!bytes || *bytes < 1e6)
                    return std::nullopt;
                return t.megabytesPerSecond(family, n);
            },
            false);
    };
    const auto load = rate(kLoad);
    printTarget({"drawing load >= 100 MB/s (files of 1 MB and more)", load, cell(load, 0, " MB/s"), false, 100.0});
    const auto save = rate(kSave);
    printTarget({"drawing save >= 100 MB/s (files of 1 MB and more)", save, cell(save, 0, " MB/s"), false, 100.0});
    const auto held =
        worst([&](long long n) { return t.counter(kMemory, n, kCounterHeldAfterCommand); }, true);
    // The counter is already per text object, so it is held against 1024 bytes without dividing.
    printTarget({"host memory <= 1 KiB per text object (after load and a command)", held, cell(held, 0, " B"), true,
                 1024.0});
    // This target is left out altogether when no paragraph was rendered, while those above still
    // print as not measured.
    if (!renderNs.empty()) {
        // The map is ordered by length, so its ends are the shortest and longest paragraphs. From
        // 100,000 ns for 1,000 characters (100 each) to 12,000,000 ns for 100,000 (120 each) the
        // growth is 1.2x. A single length gives no growth figure.
        const auto shortest = *renderNs.begin(), longest = *renderNs.rbegin();
        std::optional<double> growthPerChar;
        if (longest.first > shortest.first && shortest.second > 0.0)
            growthPerChar = (longest.second / static_cast<double>(longest.first)) /
                            (shortest.second / static_cast<double>(shortest.first));
        printTarget({"RENDER per character at " + grouped(longest.first) + " <= 1.5x that at " +
                         grouped(shortest.first),
                     growthPerChar, cell(growthPerChar, 2, "x"), true, 1.5});
    }

    std::fflush(stdout);
}

}  // namespace qvbench
