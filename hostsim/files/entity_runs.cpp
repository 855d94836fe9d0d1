// Reading a large drawing's model space on several threads: the main thread cuts the
// entities array into runs and places what the workers built, in the file's order.
#include "hostsim/files/entity_runs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "hostsim/db/text_layout.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/entity_chunks.h"
#include "hostsim/files/json_events.h"

namespace qvsim {

// ---- the builder's side ----

DrawingBuilder::DrawingBuilder(ForRuns, const DrawingBuilder& head)
    : m_db(head.m_db), m_layerZero(head.m_layerZero), m_standardStyle(head.m_standardStyle)
{
    // A copy of each table's lookups: the cache of the last spelling is the thread's own.
    m_stylesRead = head.m_stylesRead;
    m_layers = head.m_layers;
    m_styles = head.m_styles;
    m_blocks = head.m_blocks;
}

void DrawingBuilder::beginRun(Records& out, std::size_t position)
{
    m_run = &out;
    m_size = 0;
    m_capturing = false;
    push(Purpose::Top, 0);
    push(Purpose::Entities, 0).position = position;
}

void DrawingBuilder::settleRun(Records& records) const
{
    if (!m_stylesRead)
        return;
    for (const std::unique_ptr<QvDbImpObject>& rec : records)
        if (isSingleLineText(rec->kind))
            settleTextLayout(asTextRecord(*rec), &m_db);
}

bool DrawingBuilder::adoptRun(Records& records)
{
    QvDbImpObject* insert = nullptr;  // the block reference the attributes that follow belong to
    for (std::unique_ptr<QvDbImpObject>& rec : records) {
        const bool text = isSingleLineText(rec->kind);
        QvDbImpObject* placed = nullptr;
        if (rec->kind != EntityKind::Attribute)
            placed = insert = m_db.appendToModelSpace(std::move(rec));
        else if (insert)
            placed = m_db.appendAttribute(*insert, std::move(rec));
        if (!placed)
            return false;
        if (text && !m_stylesRead)
            m_unsettled.push_back(placed->id.index);
    }
    records.clear();
    return true;
}

void DrawingBuilder::takeForwardNames(const DrawingBuilder& runs)
{
    for (const auto& use : runs.m_layers.forward)
        m_layers.forward.insert(use);
    for (const auto& use : runs.m_styles.forward)
        m_styles.forward.insert(use);
    for (const auto& use : runs.m_blocks.forward)
        m_blocks.forward.insert(use);
}

// ---- the threads ----

ParallelLoading& parallelLoading()
{
    static ParallelLoading settings;
    return settings;
}

unsigned loadingThreads()
{
    constexpr unsigned kMostThreads = 8;  // past this the placing on the main thread is what waits
    if (parallelLoading().threads)
        return parallelLoading().threads;
    unsigned n = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        n = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::clamp(n, 1u, kMostThreads);
}

namespace {

std::size_t g_runsOfLastLoad = 0;  // loads of one thread at a time set it: tests read it

}  // namespace

std::size_t runsOfLastLoad() { return g_runsOfLastLoad; }

namespace {

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// One run's entities through `builder`; false at anything wrong (the read on one thread
// then finds and says what).
bool readRun(DrawingBuilder& builder, JsonReader& reader, char* text, const EntityChunk& run, bool checkSurrogates,
             DrawingBuilder::Records& out)
{
    builder.beginRun(out, run.first);
    std::size_t at = run.begin;
    for (std::size_t entries = 0;; ++entries) {
        while (isBlank(text[at]))
            ++at;
        if (at == run.end)
            return entries > 0;
        if (entries > 0) {
            if (text[at] != ',')
                return false;
            ++at;
            while (isBlank(text[at]))
                ++at;
        }
        if (text[at] != '{')
            return false;
        std::size_t end = 0, errorOffset = 0;
        std::string error;
        // Inside the drawing's object and its entities array: two levels deep.
        if (!parseJsonAt<true>(text, at, 2, checkSurrogates, builder, reader, end, errorOffset, error))
            return false;
        at = end;
    }
}

struct Job {
    EntityChunk run;
    DrawingBuilder::Records records;
    bool finished = false, ok = false;
};

}  // namespace

RunsRead readEntityRuns(DrawingBuilder& head, char* text, std::size_t begin, bool checkSurrogates,
                        std::size_t& arrayEnd)
{
    g_runsOfLastLoad = 0;
    const unsigned threadCount = loadingThreads();
    std::deque<Job> jobs;  // references stay valid as it grows
    std::mutex lock;
    std::condition_variable changed;
    std::size_t nextJob = 0;
    bool scanned = false;
    std::atomic<bool> failed{false};
    std::mutex measuring;  // fonts are not for several threads at once: the main thread uses none meanwhile
    std::vector<std::unique_ptr<DrawingBuilder>> builders;
    for (unsigned i = 0; i < threadCount; ++i)
        builders.push_back(std::make_unique<DrawingBuilder>(DrawingBuilder::ForRuns{}, head));

    auto work = [&](DrawingBuilder& builder) {
        JsonReader reader;
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return nextJob < jobs.size() || scanned; });
                if (nextJob == jobs.size())
                    return;
                job = &jobs[nextJob++];
            }
            bool ok = false;
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    ok = readRun(builder, reader, text, job->run, checkSurrogates, job->records);
                    if (ok) {
                        std::lock_guard<std::mutex> fonts(measuring);
                        builder.settleRun(job->records);
                    }
                } catch (const std::exception&) {
                    ok = false;  // out of memory: the read on one thread says so
                }
            }
            std::lock_guard<std::mutex> hold(lock);
            job->finished = true;
            job->ok = ok;
            if (!ok)
                failed = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> hold(lock);
            scanned = true;
        }
        changed.notify_all();
        for (std::thread& t : threads)
            t.join();
    };
    try {
        for (unsigned i = 0; i < threadCount; ++i)
            threads.emplace_back(work, std::ref(*builders[i]));
    } catch (const std::system_error&) {
        finish();  // no threads to be had: on one thread, as small files are
        return RunsRead::Again;
    }

    // Cut into runs as the workers go: each run ends in a zero, so that no parse of a
    // run can reach into the next, even in a text that is not what it seems.
    EntityChunker chunker(text, begin, parallelLoading().runBytes);
    EntityChunk run;
    for (EntityChunker::Step step; !failed.load(std::memory_order_relaxed);) {
        step = chunker.next(run);
        if (step == EntityChunker::Step::Odd) {
            failed = true;
            break;
        }
        if (step == EntityChunker::Step::Done)
            break;
        text[run.end] = '\0';
        std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(Job{run, {}, false, false});
        changed.notify_one();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        scanned = true;
    }
    changed.notify_all();

    // Placed in order while the later runs are still read.
    try {
        for (Job& job : jobs) {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return job.finished; });
            }
            if (failed.load() || !job.ok || !head.adoptRun(job.records)) {
                failed = true;
                break;
            }
        }
    } catch (...) {
        failed = true;
        finish();
        throw;
    }
    finish();
    if (failed.load())
        return RunsRead::Again;
    for (const auto& b : builders)
        head.takeForwardNames(*b);
    arrayEnd = chunker.arrayEnd();
    g_runsOfLastLoad = jobs.size();
    return RunsRead::Done;
}

}  // namespace qvsim
