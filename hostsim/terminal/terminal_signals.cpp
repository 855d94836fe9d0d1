// Ctrl-C and window-resize handlers for the interactive terminal.
#include "hostsim/terminal/terminal_signals.h"

#include <atomic>

#include "hostsim/progress/interrupt.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <csignal>
#endif

namespace qvsim {

namespace {

std::atomic<bool> g_resized{false};

#if defined(_WIN32)
BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    requestInterrupt();
    return TRUE;
}
#else
void onInterrupt(int) { requestInterrupt(); }
// The terminal hung up, or the system asks the program to end: the session ends at its
// next prompt, keeping copies of the changed drawings instead of dropping them.
// A pipe the transcript goes through (`| tee`) ends with the terminal: writes to it
// then fail instead of ending the program before the copies are kept.
void onEnd(int signal)
{
    std::signal(SIGPIPE, SIG_IGN);
    requestEnd(signal);
}
void onResize(int) { g_resized.store(true, std::memory_order_relaxed); }

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for input returns and looks at the flags
    sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

void installTerminalSignals()
{
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    handle(SIGINT, onInterrupt);
    handle(SIGWINCH, onResize);
    handle(SIGHUP, onEnd);
    handle(SIGTERM, onEnd);
#endif
}

bool takeResize() { return g_resized.exchange(false, std::memory_order_relaxed); }

}  // namespace qvsim
