// Counts of what modules hold from the host, checked after every command.
#pragma once

#include <cstdint>
#include <string>

namespace qvsim {

// Every part of the host that hands something out counts it here while it is held.
struct Accounting {
    std::int64_t openObjects = 0;      // objects opened and not yet closed
    std::int64_t resbufNodes = 0;      // result-buffer nodes not yet released
    std::int64_t selectionSets = 0;    // selection sets not yet freed
    std::int64_t iterators = 0;        // iterators not yet deleted
    std::int64_t explodedObjects = 0;  // objects in no database not yet deleted

    bool allZero() const;
    // "1 open object, 2 result-buffer nodes"; empty when all are zero.
    std::string describe() const;
};

namespace detail {
// Made before any code runs, so a count is one add with no guard to test: nodes are
// counted by the dozen for every text a command changes.
extern constinit Accounting g_accounting;
}  // namespace detail

// The host's one set of counters.
inline Accounting& accounting() { return detail::g_accounting; }

}  // namespace qvsim
