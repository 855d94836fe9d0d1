// Fault injection: the Nth call of a named kind of host call fails, once, the way a real
// host's call can fail (an open refused, a transform refused, a list that cannot be made).
//
// [X] every kind of host call a module makes that can fail: opens, close, transforms,
//     explode, geometry services, entity lists and names, selection sets, system
//     variables, number formatting, each input call, list building
// [X] the host's own file work that can fail: each step of a save (SAVE, RENDER,
//     --save, --svg) and opening a font file
// [X] armed from a test (armFault) or from the host program (--fault KIND:N,
//     parseFaultOption in fault_option.h)
// [X] calls counted by kind from the arming on; a host call that itself uses the host
//     interface (selection, picks) counts once, not for what it does inside
// [X] nothing armed costs one branch per host call
// [ ] several faults armed at once, failing every call from the Nth on (SQLite's
//     "persistent" faults), faults in the release calls (qvutRelRb, qvedSSFree)
//
// What each kind answers when it fails is set at its call site in the host: the status
// or result a real host gives for that call (eWasOpenedForWrite for a refused read,
// ResultError for a command-line call, null for an entity list, ...); a failed file call
// sets errno as the system would (EACCES, ENOSPC, EIO).
// Errors: none; the functions here cannot fail.
#pragma once

#include <string>
#include <string_view>

namespace qvsim {

enum class Fault : int {
    OpenForRead,
    OpenForWrite,
    Close,
    TransformBy,
    Explode,
    AttributeIterator,
    TextBox,
    Trans,
    EntGet,
    GetXelName,
    GetObjectId,
    BuildList,
    NewRb,
    SSGet,
    SSAdd,
    SSName,
    SSLength,
    GetVar,
    SetVar,
    RToS,
    GetKword,
    GetDist,
    GetInput,
    NEntSelP,
    // The host's own file work: the save of a drawing or a picture, and a font file.
    SaveOpen,    // the temporary file beside the target cannot be created
    SaveWrite,   // a write to it fails (the disk is full)
    SaveFsync,   // flushing it to the disk fails
    SaveRename,  // it cannot be renamed onto the target
    FontOpen,    // a font file cannot be opened
    Count  // not a kind: the number of kinds
};

inline constexpr int kFaultKinds = static_cast<int>(Fault::Count);

// "OpenForRead", "TransformBy", ... as the host program's --fault option spells them.
const char* faultName(Fault kind);
// Case-insensitive; false for a name that is no kind.
bool faultFromName(std::string_view name, Fault& kind);

// From now on counts the calls of every kind from zero and makes the `nth` call (1 for
// the next) of `kind` fail, once. An earlier arming is replaced.
void armFault(Fault kind, long nth);
// Counts the calls of every kind from zero without failing any (a measuring run).
void countFaultCalls();
// Stops failing and counting; counts read zero again.
void disarmFaults();
// Calls of `kind` since the last armFault or countFaultCalls.
long faultCalls(Fault kind);
// True once the armed call has failed.
bool faultFired();
// The last arming (kind and N), kept after its call has failed; false when nothing was
// armed since the last disarmFaults.
bool lastArmedFault(Fault& kind, long& nth);

namespace detail {
extern bool g_faultsActive;  // armed or counting
bool faultHitActive(Fault kind);
}  // namespace detail

// The check at the top of a host call: true when this call is the one to fail.
inline bool faultHit(Fault kind)
{
    if (!detail::g_faultsActive)
        return false;
    return detail::faultHitActive(kind);
}

// Held for the rest of a host call that uses the host interface itself: what it calls
// inside is the host's own doing and neither counts nor fails.
class HostInternalCalls {
public:
    HostInternalCalls();
    ~HostInternalCalls();
    HostInternalCalls(const HostInternalCalls&) = delete;
    HostInternalCalls& operator=(const HostInternalCalls&) = delete;
};

}  // namespace qvsim
