// Reading a large drawing's model space on several threads: the main thread cuts the
// entities array into runs and places what the workers built, in the file's order.
#include "hostsim/files/entity_runs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "hostsim/base/usable_cores.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/files/drawing_builder.h"
#include "hostsim/files/entity_chunks.h"
#include "hostsim/files/json_events.h"

namespace qvsim {

// ---- the builder's side ----

DrawingBuilder::DrawingBuilder(ForRuns, const DrawingBuilder& head)
    : m_db(head.m_db), m_layerZero(head.m_layerZero), m_standardStyle(head.m_standardStyle)
{
    // The tables are the head's, read only; what a lookup caches is the thread's own.
    m_head = &head;
    m_stylesRead = head.m_stylesRead;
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
    return std::clamp(usableCores(), 1u, kMostThreads);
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

// Where the pieces of a parallel scan start: about every `pieceBytes` from `begin`, each
// just past a newline. One piece only when the text has no newline to cut at.
std::vector<std::size_t> pieceStarts(const char* text, std::size_t begin, std::size_t length, std::size_t pieceBytes)
{
    std::vector<std::size_t> starts{begin};
    for (std::size_t at = begin + pieceBytes; at < length; at = starts.back() + pieceBytes) {
        const void* nl = std::memchr(text + at, '\n', length - at);
        if (!nl)
            break;
        const auto next = static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1;
        if (next >= length)
            break;
        starts.push_back(next);
    }
    return starts;
}

// The workers and what they share: scanning pieces first (when there are any), then
// reading runs as they are handed out.
class RunReader {
public:
    RunReader(DrawingBuilder& head, char* text, std::size_t length, bool checkSurrogates)
        : m_head(head), m_text(text), m_length(length), m_checkSurrogates(checkSurrogates)
    {
    }
    ~RunReader() { finish(); }

    bool start(unsigned threadCount, std::vector<std::size_t> pieces)
    {
        m_pieceStarts = std::move(pieces);
        m_pieces.resize(m_pieceStarts.size() > 1 ? m_pieceStarts.size() : 0);
        for (unsigned i = 0; i < threadCount; ++i)
            m_builders.push_back(std::make_unique<DrawingBuilder>(DrawingBuilder::ForRuns{}, m_head));
        try {
            for (unsigned i = 0; i < threadCount; ++i)
                m_threads.emplace_back([this, i] { work(*m_builders[i]); });
        } catch (const std::system_error&) {
            return false;  // no threads to be had: on one thread, as small files are
        }
        return true;
    }

    // The runs from the pieces' scans, this thread scanning too; false when they do not
    // show a plain array of objects.
    bool cutFromPieces(std::size_t begin, std::size_t& arrayEnd)
    {
        scanPieces();
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] { return m_piecesScanned == m_pieces.size(); });
        }
        std::vector<EntityChunk> runs;
        if (!runsFromPieces(m_text, begin, m_pieces, runs, arrayEnd))
            return false;
        for (const EntityChunk& run : runs)
            hand(run);
        return true;
    }

    // The runs cut on this thread as the workers go.
    bool cutHere(std::size_t begin, std::size_t& arrayEnd)
    {
        EntityChunker chunker(m_text, begin, parallelLoading().runBytes);
        EntityChunk run;
        while (!m_failed.load(std::memory_order_relaxed)) {
            const EntityChunker::Step step = chunker.next(run);
            if (step == EntityChunker::Step::Odd)
                return false;
            if (step == EntityChunker::Step::Done) {
                arrayEnd = chunker.arrayEnd();
                return true;
            }
            hand(run);
        }
        return false;
    }

    // Placed in order while the later runs are still read; false when one failed.
    bool adoptAll()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_allHanded = true;
        }
        m_changed.notify_all();
        try {
            for (Job& job : m_jobs) {
                {
                    std::unique_lock<std::mutex> hold(m_lock);
                    m_changed.wait(hold, [&] { return job.finished; });
                }
                if (m_failed.load() || !job.ok || !m_head.adoptRun(job.records)) {
                    m_failed = true;
                    break;
                }
            }
        } catch (...) {
            m_failed = true;
            throw;
        }
        finish();
        if (m_failed.load())
            return false;
        for (const auto& b : m_builders)
            m_head.takeForwardNames(*b);
        return true;
    }

    std::size_t runs() const { return m_jobs.size(); }
    void fail() { m_failed = true; }

private:
    void scanPieces()
    {
        for (std::size_t k; (k = m_nextPiece++) < m_pieces.size();) {
            const std::size_t end = k + 1 < m_pieceStarts.size() ? m_pieceStarts[k + 1] : m_length;
            m_pieces[k] = scanPiece(m_text, m_pieceStarts[k], end, m_length);
            std::lock_guard<std::mutex> hold(m_lock);
            if (++m_piecesScanned == m_pieces.size())
                m_changed.notify_all();
        }
    }

    // Each run ends in a zero, so that no parse of a run can reach into the next, even
    // in a text that is not what it seems.
    void hand(const EntityChunk& run)
    {
        m_text[run.end] = '\0';
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back(Job{run, {}, false, false});
        m_changed.notify_one();
    }

    void work(DrawingBuilder& builder)
    {
        scanPieces();
        JsonReader reader;
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_changed.wait(hold, [&] { return m_nextJob < m_jobs.size() || m_allHanded; });
                if (m_nextJob == m_jobs.size())
                    return;
                job = &m_jobs[m_nextJob++];
            }
            bool ok = false;
            if (!m_failed.load(std::memory_order_relaxed)) {
                try {
                    ok = readRun(builder, reader, m_text, job->run, m_checkSurrogates, job->records);
                    if (ok) {
                        std::lock_guard<std::mutex> fonts(m_measuring);
                        builder.settleRun(job->records);
                    }
                } catch (const std::exception&) {
                    ok = false;  // out of memory: the read on one thread says so
                }
            }
            std::lock_guard<std::mutex> hold(m_lock);
            job->finished = true;
            job->ok = ok;
            if (!ok)
                m_failed = true;
            m_changed.notify_all();
        }
    }

    void finish()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_allHanded = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    DrawingBuilder& m_head;
    char* const m_text;
    const std::size_t m_length;
    const bool m_checkSurrogates;
    std::vector<std::unique_ptr<DrawingBuilder>> m_builders;  // one per thread
    std::vector<std::thread> m_threads;
    std::mutex m_lock;  // guards what follows, up to the atomics
    std::condition_variable m_changed;
    std::vector<std::size_t> m_pieceStarts;
    std::vector<PieceScan> m_pieces;  // sized before the threads start; each written by the thread that scans it
    std::size_t m_piecesScanned = 0;
    std::deque<Job> m_jobs;  // references stay valid as it grows
    std::size_t m_nextJob = 0;
    bool m_allHanded = false;
    std::atomic<std::size_t> m_nextPiece{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_measuring;  // fonts are not for several threads at once; the main thread uses none meanwhile
};

}  // namespace

RunsRead readEntityRuns(DrawingBuilder& head, char* text, std::size_t length, std::size_t begin,
                        bool checkSurrogates, std::size_t& arrayEnd)
{
    g_runsOfLastLoad = 0;
    RunReader reader(head, text, length, checkSurrogates);
    std::vector<std::size_t> pieces = pieceStarts(text, begin, length, parallelLoading().runBytes);
    const bool inPieces = pieces.size() > 1;
    if (!reader.start(loadingThreads(), std::move(pieces)))
        return RunsRead::Again;
    const bool cut = inPieces ? reader.cutFromPieces(begin, arrayEnd) : reader.cutHere(begin, arrayEnd);
    if (!cut)
        reader.fail();
    if (!reader.adoptAll() || !cut)
        return RunsRead::Again;
    g_runsOfLastLoad = reader.runs();
    return RunsRead::Done;
}

}  // namespace qvsim
