// Runs a host session with the browser front end as its input and transcript sink.
#include "hostsim/web/web_session.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

#include "hostsim/app/host_session.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/progress/interrupt.h"
#include "hostsim/web/web_bridge.h"
#include "hostsim/web/web_server.h"
#include "hostsim/web/web_source.h"

namespace qvsim {
namespace {

// Ctrl-C in the terminal that started qvhost: in a drawing host it cancels, never
// ending the program with the drawings in it. At a waiting prompt it is typed as a
// cancel; while the host works it is the interrupt request that long work stops at
// (and the next prompt takes as a cancel). A hang-up of that terminal or a termination
// signal ends the session as the end of the page's input would, keeping copies of the
// changed drawings. Every thread has the signals blocked; this one waits for them.
class InterruptAsCancel {
public:
    explicit InterruptAsCancel(WebBridge& bridge)
    {
        sigemptyset(&m_signals);
        for (int signal : {SIGINT, SIGHUP, SIGTERM})
            sigaddset(&m_signals, signal);
        pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
        m_thread = std::thread([this, &bridge] {
            const timespec tick{0, 200 * 1000 * 1000};
            while (!m_stop) {
                const int signal = sigtimedwait(&m_signals, nullptr, &tick);
                if (signal == SIGHUP || signal == SIGTERM) {
                    std::signal(SIGPIPE, SIG_IGN);  // a pipe that ended with the terminal fails its writes
                    requestEnd(signal);
                    bridge.stop();  // a waiting prompt answers as the end of the input
                    continue;
                }
                if (signal != SIGINT)
                    continue;
                std::fprintf(stderr, "qvhost: Ctrl-C cancels the waiting prompt; QUIT in the page ends the session.\n");
                if (bridge.promptWaiting())
                    bridge.postLine("^C");
                else
                    requestInterrupt();
            }
        });
    }
    ~InterruptAsCancel()
    {
        m_stop = true;
        m_thread.join();
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    sigset_t m_signals{}, m_previous{};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

int runWebSession(HostSession& session, const ServeOptions& options)
{
    WebBridge bridge;
    const InterruptAsCancel interrupts(bridge);  // before any thread starts: they inherit the mask
    WebServer server(bridge);
    std::string error;
    if (!server.start(options.host, options.port, error)) {
        std::fprintf(stderr, "qvhost: %s\n", error.c_str());
        return kExitUsage;
    }
    if (options.host != "127.0.0.1")
        std::fprintf(stderr,
                     "qvhost: warning: listening on %s, not only on this machine: anyone who can reach it "
                     "and learns the address with its token can work in this session.\n",
                     options.host.c_str());
    std::printf("Open %s in a browser (QUIT there ends the session).\n", server.entryUrl().c_str());
    std::fflush(stdout);

    setInputSource(makeWebSource(bridge));
    const int code = session.run();
    // The source goes before the bridge it writes to; what follows prints as usual.
    resetInput();
    // An open page shows the end of the session (a closed one is not waited for long).
    bridge.publishPrompt("{\"ended\":true}");
    bridge.waitUntilFetched(std::chrono::seconds(2));
    server.stop();
    std::printf("The browser session has ended.\n");
    return code;
}

}  // namespace qvsim
