// Ordered chunks on worker threads: one lock, one condition, every worker joined on the way out.
#include "hostsim/files/ordered_chunks.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qvsim {

namespace {

// Runs a numbered job on worker threads while the calling thread consumes the results in order.
// Workers claim chunk numbers from a shared counter, make them without the lock and mark the slot
// made; the caller waits for each number in turn, takes it and frees its slot, which lets a
// waiting worker go on. One mutex guards the counters, the slot marks, the stop flag and the first
// error. After a stop no further chunk is taken, even one already made.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

class OrderedChunks {
public:
    OrderedChunks(std::size_t chunks, std::size_t slots,
                  const std::function<void(std::size_t, std::size_t)>& make)
        : m_chunks(chunks), m_slots(slots), m_make(make), m_made(slots, kNone)
    {
    }
    ~OrderedChunks() { stopAndJoin(); }
    OrderedChunks(const OrderedChunks&) = delete;
    OrderedChunks& operator=(const OrderedChunks&) = delete;

    void start(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer workers, or none: the caller makes what they do not
            }
        }
    }

    bool takeAll(const std::function<bool(std::size_t, std::size_t)>& take)
    {
        // Stays true when an exception ends the loop: the rethrow below then leaves before this
        // value is used.
        bool taken = true;
        for (std::size_t c = 0; c < m_chunks; ++c) {
            const std::size_t slot = c % m_slots;
            if (!waitFor(c))
                break;
            bool ok = false;
            try {
                ok = take(c, slot);
            } catch (...) {
                // No lock is held here, as fail takes the mutex itself.
                fail(std::current_exception());
                break;
            }
            // Held to the end of this pass, so slot and counter change together; the break below
            // releases it before stopAndJoin locks again.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_made[slot] = kNone;
            m_nextToTake = c + 1;
            m_changed.notify_all();
            if (!ok) {
                taken = false;
                break;
            }
        }
        stopAndJoin();
        // Read without the lock, since every worker has been joined. An error recorded by a worker
        // wins over a false from take.
        if (m_error)
            std::rethrow_exception(m_error);
        return taken;
    }

private:
    // Chunk c made (by a worker, or here when none has started it). False once stopped.
    bool waitFor(std::size_t c)
    {
        const std::size_t slot = c % m_slots;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop && m_made[slot] != c) {
            // Chunks are claimed in rising order, so equality means nobody has c yet. Claiming it
            // here keeps the caller from waiting forever when no worker runs.
            if (m_nextToMake == c) {
                ++m_nextToMake;
                lock.unlock();
                makeOne(c);
                lock.lock();
                continue;
            }
            m_changed.wait(lock);
        }
        return !m_stop;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // A free slot: the chunk that last used it has been taken.
            m_changed.wait(lock, [&] {
                // With 4 slots and chunk 2 next to take, chunks up to 5 may start; chunk 6 would
                // reuse slot 2 and waits until chunk 2 is taken.
                return m_stop || m_nextToMake >= m_chunks || m_nextToMake < m_nextToTake + m_slots;
            });
            if (m_stop || m_nextToMake >= m_chunks)
                return;
            const std::size_t c = m_nextToMake++;
            lock.unlock();
            makeOne(c);
            lock.lock();
        }
    }

    // Makes chunk c without the lock, then marks it made (or stops everything on a throw).
    void makeOne(std::size_t c)
    {
        std::exception_ptr error;
        try {
            m_make(c, c % m_slots);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            fail(error);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made[c % m_slots] = c;
        // Caller and workers wait on the same condition for different things, so waking just one
        // could wake the wrong thread.
        m_changed.notify_all();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error)
            m_error = error;
        m_stop = true;
        m_changed.notify_all();
    }

    void stopAndJoin()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_changed.notify_all();
        }
        // Joined outside the lock, which workers need to see the stop. A make already running
        // finishes first.
        for (std::thread& t : m_workers)
            t.join();
        m_workers.clear();
    }

    const std::size_t m_chunks;
    const std::size_t m_slots;
    const std::function<void(std::size_t, std::size_t)>& m_make;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::size_t> m_made;  // per slot: the chunk made in it and not yet taken
    std::size_t m_nextToMake = 0;
    std::size_t m_nextToTake = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_workers;
};

}  // namespace

bool runOrderedChunks(std::size_t chunks, unsigned threads, std::size_t slots,
                      const std::function<void(std::size_t chunk, std::size_t slot)>& make,
                      const std::function<bool(std::size_t chunk, std::size_t slot)>& take)
{
    if (chunks == 0)
        return true;
    // At least one slot, because chunk numbers are taken modulo this count.
    OrderedChunks run(chunks, slots == 0 ? 1 : slots, make);
    run.start(threads);
    return run.takeAll(take);
}

}  // namespace qvsim
