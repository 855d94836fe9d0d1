// The host's counters of held objects, lists, sets and iterators.
#include "hostsim/base/accounting.h"

namespace qvsim {

// Holds the process-wide counters and tells whether anything is still held, and what, in words.
constinit Accounting detail::g_accounting{};

bool Accounting::allZero() const
{
    // A new counter must be added both here and in describe, or a leftover would go unnoticed or
    // unnamed.
    return openObjects == 0 && resbufNodes == 0 && selectionSets == 0 && iterators == 0 &&
           explodedObjects == 0;
}

std::string Accounting::describe() const
{
    std::string out;
    auto add = [&out](std::int64_t n, const char* one, const char* many) {
        // Zero counts are left out: one open object and three iterators give "1 open object, 3
        // iterators".
        if (n == 0)
            return;
        if (!out.empty())
            out += ", ";
        out += std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(openObjects, "open object", "open objects");
    add(resbufNodes, "result-buffer node", "result-buffer nodes");
    add(selectionSets, "selection set", "selection sets");
    add(iterators, "iterator", "iterators");
    add(explodedObjects, "exploded object not deleted", "exploded objects not deleted");
    return out;
}

}  // namespace qvsim
