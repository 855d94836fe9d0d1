// The commands through the command line, and the floor every command is measured
// against: the bare loop that opens each text for write, scales it and closes it.
//
// Each iteration runs one command over the whole drawing (selection "ALL"), then,
// outside the time taken, checks what it did and undoes it, so that every iteration
// starts from the drawing as generated. Only the command itself is timed, on one
// processor (OneCpu).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_host.h"
#include "bench/benchmarks.h"
#include "bench/one_cpu.h"
#include "bench/summary.h"
#include "hostsim/base/console.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/undo.h"

namespace qvbench {

namespace {

struct CommandCase {
    const char* family;
    const wchar_t* command;
    std::vector<std::wstring> answers;
    // What shows the command did its work: the summary line counts every writable
    // object, or only the plain ones (height mode passes annotative objects over);
    // JUSTIFYTEXT prints no count, so every writable object must have the new pair.
    enum class Expect { All, Plain, Justified } expect;
    DrawingMix mix = DrawingMix::Plan;
    // Each run meets the paragraphs as just after opening the drawing: not yet measured.
    bool unmeasured = false;
};

const CommandCase kCases[] = {
    {kScaleExisting, L"SCALETEXT", {L"ALL", L"", L"Existing", L"5"}, CommandCase::Expect::Plain},
    {kScaleTopLeft, L"SCALETEXT", {L"ALL", L"", L"TL", L"5"}, CommandCase::Expect::Plain},
    {kScaleFactor, L"SCALETEXT", {L"ALL", L"", L"Existing", L"S", L"2"}, CommandCase::Expect::All},
    {kJustifyMiddle, L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}, CommandCase::Expect::Justified},
    // One kind at a time: what a single-line text and what a paragraph costs.
    {kJustifyOnText, L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}, CommandCase::Expect::Justified, DrawingMix::TextOnly},
    {kScaleTopLeftOnText, L"SCALETEXT", {L"ALL", L"", L"TL", L"5"}, CommandCase::Expect::Plain, DrawingMix::TextOnly},
    {kJustifyOnMText, L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}, CommandCase::Expect::Justified, DrawingMix::MTextOnly},
    {kScaleExistingOnMText, L"SCALETEXT", {L"ALL", L"", L"Existing", L"5"}, CommandCase::Expect::Plain,
     DrawingMix::MTextOnly},
    {kScaleTopLeftOnMText, L"SCALETEXT", {L"ALL", L"", L"TL", L"5"}, CommandCase::Expect::Plain, DrawingMix::MTextOnly},
    {kJustifyOnNewMText, L"JUSTIFYTEXT", {L"ALL", L"", L"MC"}, CommandCase::Expect::Justified, DrawingMix::MTextOnly,
     true},
};

// Every paragraph forgets its measured size, as none has one when a drawing is opened.
void forgetParagraphSizes(const BenchHost& host)
{
    for (QvDbObjectId id : host.writableTexts())
        if (const QvDbImpObject* r = qvsim::resolveObjectId(id); r && r->kind == qvsim::EntityKind::MText)
            qvsim::asMTextRecord(*r).sizeMemo = {};
}

// Every object the command could change now has middle-centre justification.
std::string checkJustified(const BenchHost& host)
{
    for (QvDbObjectId id : host.writableTexts()) {
        const QvDbImpObject* r = qvsim::resolveObjectId(id);
        if (!r)
            return "a text object is gone";
        const bool ok = r->kind == qvsim::EntityKind::MText
                            ? qvsim::asMTextRecord(*r).attachment == 5
                            : qvsim::asTextRecord(*r).horzMode == 1 && qvsim::asTextRecord(*r).vertMode == 2;
        if (!ok)
            return "the object with handle " + qvsim::toUtf8(qvsim::handleText(r->handle)) + " was not justified";
    }
    return {};
}

std::string checkOutcome(const BenchHost& host, const CommandCase& c)
{
    if (std::string fault = host.check(); !fault.empty())
        return fault;
    const long long scaled = scaledCount(host.transcript());
    switch (c.expect) {
    case CommandCase::Expect::All:
    case CommandCase::Expect::Plain: {
        const auto want = static_cast<long long>(c.expect == CommandCase::Expect::All ? host.writableTexts().size()
                                                                                       : host.writablePlain());
        if (scaled != want)
            return "scaled " + std::to_string(scaled) + " objects, not " + std::to_string(want) + ": " +
                   qvsim::toUtf8(host.transcript().substr(0, 2000));
        return {};
    }
    case CommandCase::Expect::Justified: return checkJustified(host);
    }
    return {};
}

void setCounters(benchmark::State& state, const BenchHost& host)
{
    state.counters[kCounterTexts] = static_cast<double>(host.counts().texts);
    state.counters["changed"] = static_cast<double>(host.writableTexts().size());
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One pass of the floor over every text a command changes, recorded for undo as every
// command is, so that the floor pays what any command that changes objects pays; then
// undone. Answers the seconds of the pass, or -1 when an object refused.
double floorPass(BenchHost& host, qvsim::Database& db)
{
    const QvGeMatrix3d scaling = QvGeMatrix3d::scaling(2.0, QvGePoint3d(100.0, 50.0, 0.0));
    bool refused = false;
    const Clock::time_point start = Clock::now();
    qvsim::beginCommand(db);
    for (QvDbObjectId id : host.writableTexts()) {
        QvDbEntity* entity = nullptr;
        if (qvdbOpenObject(entity, id, QvDb::kForWrite) != Qvhx::eOk) {
            refused = true;
            continue;
        }
        refused = entity->transformBy(scaling) != Qvhx::eOk || refused;
        entity->close();
    }
    qvsim::endCommand(db);
    const double seconds = secondsSince(start);
    host.undo();
    return refused ? -1.0 : seconds;
}

// Each iteration first runs a floor pass (untimed here), so that the command meets the
// memory as the floor's own iterations do: just after an undo of the floor. In a large
// drawing what the allocator was given back last weighs on the next run.
void runCommand(benchmark::State& state, const CommandCase& c)
{
    BenchHost& host = BenchHost::instance();
    qvsim::Database& db = host.useDrawing(static_cast<std::size_t>(state.range(0)), true, c.mix);
    const OneCpu pinned;
    bool checked = false;
    for (auto _ : state) {
        floorPass(host, db);
        if (c.unmeasured)
            forgetParagraphSizes(host);
        const Clock::time_point start = Clock::now();
        host.run(c.command, c.answers);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        if (!checked) {
            if (const std::string fault = checkOutcome(host, c); !fault.empty()) {
                state.SkipWithError(fault.c_str());
                host.undo();
                break;
            }
            checked = true;
        }
        host.undo();
    }
    setCounters(state, host);
}

void runFloor(benchmark::State& state)
{
    BenchHost& host = BenchHost::instance();
    qvsim::Database& db = host.useDrawing(static_cast<std::size_t>(state.range(0)));
    const OneCpu pinned;
    for (auto _ : state) {
        const double seconds = floorPass(host, db);
        if (seconds < 0.0) {
            state.SkipWithError("a text object did not open for write or refused the scaling");
            break;
        }
        state.SetIterationTime(seconds);
    }
    setCounters(state, host);
}

}  // namespace

void registerCommandBenchmarks(const std::vector<std::size_t>& sizes)
{
    for (std::size_t n : sizes) {
        const auto arg = static_cast<std::int64_t>(n);
        benchmark::RegisterBenchmark(kFloor, runFloor)->Arg(arg)->Unit(benchmark::kMillisecond)->UseManualTime();
        for (const CommandCase& c : kCases)
            benchmark::RegisterBenchmark(c.family, [&c](benchmark::State& s) { runCommand(s, c); })
                ->Arg(arg)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
}

}  // namespace qvbench
