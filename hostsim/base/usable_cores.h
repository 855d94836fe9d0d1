// The cores this process may run on, for work the host spreads over threads.
#pragma once

namespace qvsim {

// Fewer than the machine has when the process is bound to some (taskset, a
// container's share); at least 1.
unsigned usableCores();

}  // namespace qvsim
