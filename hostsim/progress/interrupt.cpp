// The one interrupt request flag of the process.
#include "hostsim/progress/interrupt.h"

namespace qvsim::interrupt_detail {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is raised from a signal handler");

}  // namespace qvsim::interrupt_detail
