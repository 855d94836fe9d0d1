// The fault registry: which call of which kind is to fail, and the counts of calls.
#include "hostsim/faults/faults.h"

#include <array>
#include <cctype>
#include <iterator>

namespace qvsim {

namespace detail {
// Read inline by faultHit, so a run without faults never enters the registry. It is true while
// merely counting as well as when a fault is armed.
bool g_faultsActive = false;
}  // namespace detail

namespace {

// In the order of the enum.
constexpr const char* kNames[] = {
    "OpenForRead", "OpenForWrite", "Close",       "TransformBy", "Explode",  "AttributeIterator",
    "TextBox",     "Trans",        "EntGet",      "GetXelName",  "GetObjectId", "BuildList",
    "NewRb",       "SSGet",        "SSAdd",       "SSName",      "SSLength", "GetVar",
    "SetVar",      "RToS",         "GetKword",    "GetDist",     "GetInput", "NEntSelP",
    "SaveOpen",    "SaveWrite",    "SaveFsync",   "SaveRename",  "FontOpen",
};
// Only the number of names is checked here. A new kind must also be inserted at the same position
// in both lists, or names and kinds drift apart.
static_assert(std::size(kNames) == kFaultKinds, "a name for every kind");

struct Registry {
    std::array<long, kFaultKinds> calls{};
    bool armed = false;
    // Unlike armed, this stays true after the fault has fired, so that lastArmedFault can still
    // report the kind and N at the end of a run.
    bool everArmed = false;  // since the last disarming
    Fault armedKind = Fault::OpenForRead;
    long armedAt = 0;
    bool fired = false;
    // A depth rather than a flag, because guards can nest: the inner one's end must not switch
    // counting back on while the outer one lives.
    int internalDepth = 0;  // inside a host call that calls the host interface itself
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* faultName(Fault kind)
{
    // Fault::Count and values cast from outside the enum answer "?" instead of reading past the
    // table.
    const int i = static_cast<int>(kind);
    return i >= 0 && i < kFaultKinds ? kNames[i] : "?";
}

bool faultFromName(std::string_view name, Fault& kind)
{
    for (int i = 0; i < kFaultKinds; ++i) {
        if (sameNameIgnoringCase(name, kNames[i])) {
            kind = static_cast<Fault>(i);
            return true;
        }
    }
    return false;
}

void armFault(Fault kind, long nth)
{
    Registry& r = registry();
    // Counting restarts here, so nth is relative to this call and not to the start of the program.
    // internalDepth is left alone, since guards alive now will still decrement it.
    r.calls.fill(0);
    // With nth of zero or less nothing is armed, and the effect is the same as countFaultCalls.
    r.armed = nth > 0;
    r.everArmed = r.armed;
    r.armedKind = kind;
    r.armedAt = nth;
    r.fired = false;
    detail::g_faultsActive = true;
}

void countFaultCalls()
{
    Registry& r = registry();
    r.calls.fill(0);
    r.armed = false;
    r.everArmed = false;
    r.fired = false;
    detail::g_faultsActive = true;
}

void disarmFaults()
{
    Registry& r = registry();
    r.calls.fill(0);
    r.armed = false;
    r.everArmed = false;
    r.fired = false;
    detail::g_faultsActive = false;
}

long faultCalls(Fault kind)
{
    const int i = static_cast<int>(kind);
    return i >= 0 && i < kFaultKinds ? registry().calls[static_cast<std::size_t>(i)] : 0;
}

bool faultFired() { return registry().fired; }

bool lastArmedFault(Fault& kind, long& nth)
{
    const Registry& r = registry();
    if (!r.everArmed)
        return false;
    kind = r.armedKind;
    nth = r.armedAt;
    return true;
}

bool detail::faultHitActive(Fault kind)
{
    Registry& r = registry();
    const int i = static_cast<int>(kind);
    // Internal calls return before the increment, so they neither use up the armed N nor show in
    // faultCalls.
    if (r.internalDepth > 0 || i < 0 || i >= kFaultKinds)
        return false;
    // Incremented before the comparison, which makes N count from 1: with N = 3 the first two
    // calls see 1 and 2 and pass, and the third sees 3 and fails.
    const long n = ++r.calls[static_cast<std::size_t>(i)];
    if (!r.armed || kind != r.armedKind || n != r.armedAt)
        return false;
    // Only the arming ends; g_faultsActive stays true, so later calls of every kind are still
    // counted.
    r.armed = false;  // once
    r.fired = true;
    return true;
}

HostInternalCalls::HostInternalCalls() { ++registry().internalDepth; }
HostInternalCalls::~HostInternalCalls() { --registry().internalDepth; }

}  // namespace qvsim
