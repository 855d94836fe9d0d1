// The cores this process may run on: its affinity where the system tells it.
#include "hostsim/base/usable_cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qvsim {

unsigned usableCores()
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

}  // namespace qvsim
