// Selection sets: the host's store of named sets of entities.
//
// [X] sets are sets: a member added twice is kept once; add and index are O(1)
//     (a vector in order of addition plus a hash set)
// [X] names never reused, so a freed set's name is told apart; live sets are counted
//     in accounting().selectionSets
// [X] the previous selection (for "P") is kept apart from any set the caller frees
// [ ] removing members (qvedSSDel), set-wide operations
//
// Errors: lookups answer null for a name that names no live set.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "host/qvresbuf.h"

namespace qvsim {

struct EntityKey {
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool operator==(const EntityKey& o) const { return a == o.a && b == o.b; }
};

struct EntityKeyHash {
    std::size_t operator()(const EntityKey& k) const
    {
        return std::hash<std::int64_t>()(k.a) ^ (std::hash<std::int64_t>()(k.b) * 0x9E3779B97F4A7C15ULL);
    }
};

class EntitySet {
public:
    // False when the member was already there.
    bool add(const EntityKey& key);
    bool remove(const EntityKey& key);
    bool contains(const EntityKey& key) const { return m_present.count(key) != 0; }
    std::size_t size() const { return m_members.size(); }
    const EntityKey& at(std::size_t i) const { return m_members[i]; }
    const std::vector<EntityKey>& members() const { return m_members; }
    void clear();

private:
    std::vector<EntityKey> m_members;
    std::unordered_set<EntityKey, EntityKeyHash> m_present;
};

// Makes a new live set and writes its name.
EntitySet& newSelectionSet(SelectionSet name);
EntitySet* findSelectionSet(const SelectionSet name);
bool freeSelectionSet(const SelectionSet name);

// The members of the last completed selection.
EntitySet& previousSelection();

}  // namespace qvsim
