// The user's request to stop (Ctrl-C): raised by the front end's signal handler,
// polled by long work (reading, drawing and saving a drawing, large selections) and
// taken as a cancel by the next prompt. Beside it, the request to end the session that
// a hang-up or a termination signal makes: every prompt then answers as the end of the
// input, and the session ends keeping copies of the drawings it could not ask about.
//
// [X] raising either is async-signal-safe (lock-free atomics)
// [X] polling is one relaxed load, cheap enough for a loop over every object
// [ ] a second request that escalates (the host never dies on Ctrl-C)
//
// Errors: none.
#pragma once

#include <atomic>

namespace qvsim {

namespace interrupt_detail {
extern std::atomic<bool> g_requested;
extern std::atomic<int> g_endSignal;
}

// Raises the request (signal handlers, tests).
inline void requestInterrupt() noexcept { interrupt_detail::g_requested.store(true, std::memory_order_relaxed); }
// True while a request waits; work that sees it stops at its next safe point.
inline bool interruptRequested() noexcept { return interrupt_detail::g_requested.load(std::memory_order_relaxed); }
// Answers whether a request waited, and forgets it: the caller acts on it.
inline bool takeInterrupt() noexcept { return interrupt_detail::g_requested.exchange(false, std::memory_order_relaxed); }

// The session is to end because of `signal` (SIGHUP, SIGTERM): long work stops as at
// Ctrl-C, and the request stays for the rest of the process. Only the first such signal
// counts (a closed terminal sends two): a later one must not stop the copies of the
// drawings the ending session keeps.
inline void requestEnd(int signal) noexcept
{
    int none = 0;
    if (interrupt_detail::g_endSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed))
        requestInterrupt();
}
// The signal that asked the session to end; 0 while none has.
inline int endRequested() noexcept { return interrupt_detail::g_endSignal.load(std::memory_order_relaxed); }

// The message for work that stopped on the request.
inline constexpr const char* kInterruptedReason = "interrupted (Ctrl-C)";

}  // namespace qvsim
