// Pinning the timing thread to one processor, and letting it go again.
#include "bench/one_cpu.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace qvbench {

#if defined(__linux__)
// The constructor narrows the calling thread's affinity mask to the processor it is on and the
// destructor puts the kept mask back; outside Linux both do nothing.
struct OneCpu::Saved {
    cpu_set_t set;
};

OneCpu::OneCpu()
{
    auto* saved = new Saved;
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof saved->set, &saved->set) != 0) {
        delete saved;
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        delete saved;
        return;
    }
    m_saved = saved;
}

OneCpu::~OneCpu()
{
    if (!m_saved)
        return;
    // Pid 0 means the calling thread, so the object must be destroyed on the thread that made it.
    sched_setaffinity(0, sizeof m_saved->set, &m_saved->set);
    delete m_saved;
}
#else
struct OneCpu::Saved {};
OneCpu::OneCpu() = default;
OneCpu::~OneCpu() = default;
#endif

}  // namespace qvbench
