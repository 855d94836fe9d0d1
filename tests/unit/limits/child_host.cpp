// Starting qvhost behind pipes, limiting it, feeding it and collecting what it says.
#include "child_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace limits_test {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ChildHost::ChildHost(const std::string& folder, const std::string& arguments)
{
    int in[2], out[2];
    // A failed pipe leaves m_pid, m_in and m_out at -1, so the destructor has nothing to close or
    // wait for.
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return;
    std::vector<std::string> words{std::string(QVHX_BIN_DIR) + "/qvhost"};
    std::istringstream split(arguments);
    for (std::string w; split >> w;)
        words.push_back(w);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[1]);
        ::close(out[0]);
        // _exit skips the exit handlers and stdio flushing inherited from the test process. Code
        // 127 stands for a folder that cannot be entered as well as for a failed execv.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        // The pointers lead into the strings of words, which must stay unchanged until execv has
        // copied them.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    ::signal(SIGPIPE, SIG_IGN);  // a child that died must fail the test, not end it
}

ChildHost::~ChildHost()
{
    if (m_in >= 0)
        ::close(m_in);
    if (m_out >= 0)
        ::close(m_out);
    // waitpid answers 0 only while the child still runs. finish() sets m_pid to -1 once it has
    // reaped the child, so a number the system may have reused is never signalled.
    if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// False covers a timeout, an error and the end of the output alike; callers cannot tell them
// apart.
bool ChildHost::readSome(double seconds)
{
    pollfd p{m_out, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0)
        return false;
    char buf[65536];
    const ssize_t n = ::read(m_out, buf, sizeof buf);
    if (n <= 0)
        return false;
    m_output.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool ChildHost::waitFor(const std::string& text, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    // The search covers everything gathered so far, so text that came earlier matches at once and
    // text split over two reads is still found.
    while (m_output.find(text) == std::string::npos) {
        const double left = seconds - secondsSince(start);
        if (left <= 0.0 || !readSome(left))
            return false;
    }
    return true;
}

unsigned long long ChildHost::addressSpace() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    // stoull skips the blanks after the seven characters of the label and stops before "kB":
    // 123456 kB gives 126418944 bytes.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024ull;  // "VmSize:   123456 kB"
    return 0;
}

bool ChildHost::limitAddressSpace(unsigned long long bytes) const
{
    const rlimit limit{bytes, bytes};
    return ::prlimit(m_pid, RLIMIT_AS, &limit, nullptr) == 0;
}

int ChildHost::finish(const std::string& script, double seconds)
{
    // A pipe may take only part of the script per write. If the child has died, write fails
    // because SIGPIPE is ignored, and the output is still collected below.
    for (std::size_t done = 0; done < script.size();) {
        const ssize_t n = ::write(m_in, script.data() + done, script.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(m_in);
    m_in = -1;
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < seconds && readSome(seconds - secondsSince(start))) {
    }
    // The output has ended; the child exits right after.
    int status = 0;
    pid_t ended = 0;
    // Up to 1000 tries 10 ms apart give the child about ten seconds to exit before it is killed.
    for (int i = 0; i < 1000 && (ended = ::waitpid(m_pid, &status, WNOHANG)) == 0; ++i)
        ::usleep(10000);
    if (ended == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return -1;
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace limits_test
