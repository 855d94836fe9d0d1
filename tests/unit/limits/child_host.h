// qvhost as a child process fed through a pipe, for runs under resource limits that a
// test sets on the child once it has started (prlimit), so the limit is a margin over
// what the host itself needs, whatever the build.
#pragma once

#include <string>
#include <sys/types.h>

namespace limits_test {

class ChildHost {
public:
    // Starts qvhost with the arguments (each one word) in `folder`; output and errors
    // both go to output().
    ChildHost(const std::string& folder, const std::string& arguments);
    ~ChildHost();
    ChildHost(const ChildHost&) = delete;
    ChildHost& operator=(const ChildHost&) = delete;

    // Reads output until `text` has appeared (false after `seconds`).
    bool waitFor(const std::string& text, double seconds = 30.0);
    // The address space the child uses now, in bytes (0 when unknown).
    unsigned long long addressSpace() const;
    // Limits the child's address space to `bytes`.
    bool limitAddressSpace(unsigned long long bytes) const;
    // Sends the script and ends the input; reads the rest and answers the exit code
    // (-1 when the child was killed, as by a crash).
    int finish(const std::string& script, double seconds = 60.0);

    const std::string& output() const { return m_output; }

private:
    bool readSome(double seconds);

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_output;
};

}  // namespace limits_test
