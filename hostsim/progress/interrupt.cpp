// The one interrupt request flag of the process, and the request to end the session.
#include "hostsim/progress/interrupt.h"

namespace qvsim::interrupt_detail {

std::atomic<bool> g_requested{false};
std::atomic<int> g_endSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is raised from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the end request is raised from a signal handler");

}  // namespace qvsim::interrupt_detail
