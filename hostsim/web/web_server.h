// The browser front end's HTTP server: serves the page, hands out what the host thread
// produced and queues the page's input lines, on threads of its own.
//
// [X] listens on 127.0.0.1 unless told otherwise; the printed address carries a random
//     token, which the page trades for an HttpOnly, SameSite=Strict cookie
// [X] every request: the token, and a Host header naming the listening address
// [X] input only by POST with the page's own Origin; a body of at most 64 KiB
// [X] at most 8 event streams and one input line waiting; a dead tab costs its own
//     connection only, never the host thread
// [ ] TLS, several users, IPv6 addresses
//
// Error contract: start() answers false with the reason when the port cannot be bound
// or no token can be made; nothing is served then.
#pragma once

#include <memory>
#include <string>

#include "hostsim/web/web_security.h"

namespace qvsim {

class WebBridge;

struct WebLimits {
    std::size_t maxBody = 64 * 1024;
    int maxEventStreams = 8;
    int keepAliveSeconds = 2;
};

class WebServer {
public:
    explicit WebServer(WebBridge& bridge, WebLimits limits = {});
    ~WebServer();

    // Binds `address` (port 0: any free port) and starts serving.
    bool start(const std::string& host, int port, std::string& error);
    // Stops serving and waits for the server's threads.
    void stop();
    // The address to open, token included.
    std::string entryUrl() const;
    const ListenAddress& address() const { return m_address; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    ListenAddress m_address;
};

}  // namespace qvsim
