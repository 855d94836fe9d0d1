// `qvhost --serve`: the session's command line in a browser instead of the terminal.
#pragma once

#include <string>

namespace qvsim {

class HostSession;

struct ServeOptions {
    std::string host = "127.0.0.1";  // another address is announced with a warning
    int port = 0;                    // 0: any free port
};

// Starts the server, prints the address to open, runs the session with the browser as
// its input until QUIT, then stops the server. Answers the session's exit code, or
// kExitUsage with the reason on standard error when the server cannot start.
int runWebSession(HostSession& session, const ServeOptions& options);

}  // namespace qvsim
