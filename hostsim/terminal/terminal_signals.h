// The signals of an interactive session: Ctrl-C while the host works raises the
// interrupt request instead of ending the process; a hang-up or a termination signal
// asks the session to end, which it does at its next prompt keeping copies of changed
// drawings; a window resize is noted for the line editor. None restarts an interrupted
// wait, so a waiting editor sees them.
// Errors: none (a handler that cannot be installed leaves the default).
#pragma once

namespace qvsim {

void installTerminalSignals();
// True once after the terminal window changed size.
bool takeResize();

}  // namespace qvsim
