// A save's temporary file and the signal handler that removes it when a signal ends the program.
#include "hostsim/files/pending_temp_file.h"

#if !defined(_WIN32)

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace qvsim {
namespace {

// The handler may read only what is already in memory: a fixed buffer, no std::string.
constexpr std::size_t kSlotSize = 4096 + 64;
char g_slotPath[kSlotSize];
volatile std::sig_atomic_t g_slotArmed = 0;
std::atomic<bool> g_slotTaken{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)];

extern "C" void removeTempAndEnd(int sig)
{
    if (g_slotArmed)
        ::unlink(g_slotPath);
    // SA_RESETHAND has put the default action back; the signal, blocked while this
    // handler runs, ends the program as soon as the handler returns.
    ::raise(sig);
}

void installHandlers()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        g_installed[i] = false;
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;  // ignored, or the program's own: not ours to take over
        struct sigaction ours {};
        ours.sa_handler = removeTempAndEnd;
        ours.sa_flags = static_cast<int>(SA_RESETHAND);  // the flag is the sign bit of the int
        sigemptyset(&ours.sa_mask);
        g_installed[i] = ::sigaction(kSignals[i], &ours, &g_previous[i]) == 0;
    }
}

void restoreHandlers()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (g_installed[i]) {
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
}

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kSignals)
            sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t m_old;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "<target's name>.saving-<pid>-XXXXXX" files of processes that no longer run: what a
// save ended by SIGKILL left.
void removeStale(const std::string& target)
{
    const auto slash = target.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".saving-";
    const std::string folder = folderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || end == name.c_str() + prefix.size() || *end != '-' || std::strlen(end) != 7)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

int PendingTempFile::create(const std::string& target)
{
    remove();
    removeStale(target);
    std::string name = target + ".saving-" + std::to_string(::getpid()) + "-XXXXXX";
    const SignalsBlocked blocked;
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return -1;
    m_path = name;
    bool expected = false;
    if (name.size() < kSlotSize && g_slotTaken.compare_exchange_strong(expected, true)) {
        std::memcpy(g_slotPath, name.c_str(), name.size() + 1);
        g_slotArmed = 1;
        installHandlers();
        m_guarded = true;
    }
    return fd;
}

void PendingTempFile::release()
{
    if (m_guarded) {
        const SignalsBlocked blocked;
        g_slotArmed = 0;
        restoreHandlers();
        g_slotTaken = false;
        m_guarded = false;
    }
    m_path.clear();
}

void PendingTempFile::remove()
{
    if (!m_path.empty()) {
        const int saved = errno;  // the reason of the failure that brought us here
        ::unlink(m_path.c_str());
        errno = saved;
    }
    release();
}

PendingTempFile::~PendingTempFile() { remove(); }

}  // namespace qvsim

#endif  // Windows saves replace a file in one call of their own (atomic_write.cpp)
