// Parsing of --fault KIND:N.
#include "hostsim/faults/fault_option.h"

#include <cerrno>
#include <cstdlib>

#include "hostsim/faults/faults.h"

namespace qvsim {

std::string faultKindList()
{
    std::string list;
    for (int i = 0; i < kFaultKinds; ++i) {
        if (i > 0)
            list += ", ";
        list += faultName(static_cast<Fault>(i));
    }
    return list;
}

// Returns an empty string when no arming is remembered. Otherwise the text starts with the armed
// option, and the ending depends on whether the fault fired. With SaveWrite:3 armed and two writes
// made, it reads "--fault SaveWrite:3: the call was not reached: SaveWrite was called 2 times."
std::string faultOutcomeReport()
{
    Fault kind{};
    long nth = 0;
    if (!lastArmedFault(kind, nth))
        return {};
    const std::string armed = std::string("--fault ") + faultName(kind) + ":" + std::to_string(nth) + ": ";
    if (faultFired())
        return armed + "the call was reached and failed.";
    const long calls = faultCalls(kind);
    return armed + "the call was not reached: " + faultName(kind) + " was called " + std::to_string(calls) +
           (calls == 1 ? " time." : " times.");
}

bool parseFaultOption(const std::string& text, std::string& error)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        error = "--fault wants KIND:N (for example OpenForWrite:3), not \"" + text + "\"";
        return false;
    }
    Fault kind{};
    const std::string name = text.substr(0, colon);
    if (!faultFromName(name, kind)) {
        error = "--fault: no kind of host call is named \"" + name + "\"; the kinds are " + faultKindList();
        return false;
    }
    const std::string count = text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    // An empty N never reaches strtol, so end stays null there. That is why the test below checks
    // count.empty() and end before it dereferences end.
    const long n = count.empty() ? 0 : std::strtol(count.c_str(), &end, 10);
    // strtol skips leading blanks and accepts a sign, so the first character must be a digit: "+3"
    // and " 3" are refused. "3x" fails because end stops at the x, "0" because it is below 1, and
    // an oversized number through ERANGE.
    if (count.empty() || !end || *end != '\0' || errno == ERANGE || n < 1 ||
        !(count[0] >= '0' && count[0] <= '9')) {
        error = "--fault " + name + ": N must be a whole number from 1, not \"" + count + "\"";
        return false;
    }
    armFault(kind, n);
    return true;
}

}  // namespace qvsim
