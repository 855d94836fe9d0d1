// The user's request to stop (Ctrl-C): raised by the front end's signal handler,
// polled by long work (reading, drawing and saving a drawing, large selections) and
// taken as a cancel by the next prompt.
//
// [X] raising it is async-signal-safe (a lock-free atomic)
// [X] polling is one relaxed load, cheap enough for a loop over every object
// [ ] a second request that escalates (the host never dies on Ctrl-C)
//
// Errors: none.
#pragma once

#include <atomic>

namespace qvsim {

namespace interrupt_detail {
extern std::atomic<bool> g_requested;
}

// Raises the request (signal handlers, tests).
inline void requestInterrupt() noexcept { interrupt_detail::g_requested.store(true, std::memory_order_relaxed); }
// True while a request waits; work that sees it stops at its next safe point.
inline bool interruptRequested() noexcept { return interrupt_detail::g_requested.load(std::memory_order_relaxed); }
// Answers whether a request waited, and forgets it: the caller acts on it.
inline bool takeInterrupt() noexcept { return interrupt_detail::g_requested.exchange(false, std::memory_order_relaxed); }

// The message for work that stopped on the request.
inline constexpr const char* kInterruptedReason = "interrupted (Ctrl-C)";

}  // namespace qvsim
