// Selection sets: the host's store of named sets of entities.
//
// [X] sets are sets: a member added twice is kept once; add, find and index are O(1)
//     (the members in order of addition, and an index over them: a table by name for
//     the names of one drawing, open addressing otherwise)
// [X] removing members is O(1) each; the order closes up once, when it is next read
// [X] names never reused, so a freed set's name is told apart; live sets are counted
//     in accounting().selectionSets
// [X] the previous selection (for "P") is kept apart from any set the caller frees
// [X] a command walking a set member by member (qvedSSName) shows the progress line
// [ ] removing members through the interface (qvedSSDel), set-wide operations
//
// Errors: lookups answer null for a name that names no live set.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qvresbuf.h"

namespace qvsim {

struct EntityKey {
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool operator==(const EntityKey& o) const { return a == o.a && b == o.b; }
};

class EntitySet {
public:
    // False when the member was already there.
    bool add(const EntityKey& key)
    {
        // A name of the drawing the table already spans (every member of a selection
        // but the first few) is placed with no call: a slot of 0 is free, any other
        // holds that very name, as the table keeps no removed ones.
        if (m_isDirect && inRange(key)) {
            std::uint32_t& slot = m_direct[static_cast<std::size_t>(static_cast<std::uint64_t>(key.a) - m_base)];
            if (slot != 0 || key == EntityKey{})
                return false;
            m_members.push_back(key);
            slot = static_cast<std::uint32_t>(m_members.size());
            return true;
        }
        return addOutOfRange(key);
    }
    // What add() does when the direct table spans the name and the order has room for
    // it, with nothing that could call out; Unsettled leaves the set as it was, for
    // add() to do.
    enum class InPlace : std::uint8_t { Added, Present, Unsettled };
    InPlace addInPlace(const EntityKey& key)
    {
        if (!m_isDirect || !inRange(key))
            return InPlace::Unsettled;
        std::uint32_t& slot = m_direct[static_cast<std::size_t>(static_cast<std::uint64_t>(key.a) - m_base)];
        if (slot != 0 || key == EntityKey{})
            return InPlace::Present;
        if (m_members.size() == m_members.capacity())
            return InPlace::Unsettled;
        m_members.push_back(key);
        slot = static_cast<std::uint32_t>(m_members.size());
        return InPlace::Added;
    }
    bool remove(const EntityKey& key);
    bool contains(const EntityKey& key) const { return find(key) != kNone; }
    std::size_t size() const { return m_members.size() - m_removed; }
    const EntityKey& at(std::size_t i) const { return members()[i]; }
    const std::vector<EntityKey>& members() const
    {
        if (m_removed)
            closeUp();
        return m_members;
    }
    void clear();
    void reserve(std::size_t n);
    // Names with first words from first.a up to `end` are to come (the records of one
    // drawing from that one on): the direct table is made to span them in one step,
    // rather than grown to them by doubling, as far as its bound for `expected` members
    // (or the members it holds, when more) lets it. Nothing once the set hashes.
    void expectNames(const EntityKey& first, std::uint64_t end, std::size_t expected);
    // The members as they lie, removed ones included, with no closing up: for a walk
    // that has found removedPending() to be 0, where they are the members in order.
    const std::vector<EntityKey>& membersAsHeld() const { return m_members; }
    std::size_t removedPending() const { return m_removed; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // A slot holds a member's position + 1; 0 is empty, kGone a removed member.
    static constexpr std::uint32_t kGone = 0xFFFFFFFFu;
    std::uint32_t find(const EntityKey& key) const;  // position in m_members, or kNone
    bool addOutOfRange(const EntityKey& key);
    // ---- the direct index ----
    bool inRange(const EntityKey& key) const
    {
        const auto a = static_cast<std::uint64_t>(key.a);
        return (key.a ^ key.b) == m_check && a >= m_base && a - m_base < m_direct.size();
    }
    bool widenTo(const EntityKey& key);  // false when the range would grow too sparse
    // ---- the hashed index ----
    std::size_t slotOf(const EntityKey& key) const;  // the slot holding it, or the size
    void place(std::uint32_t position) const;
    void rebuildIndex(std::size_t slotCount) const;
    void toHashed();
    void closeUp() const;

    mutable std::vector<EntityKey> m_members;  // removed ones hold {0, 0} until closed up
    mutable std::size_t m_removed = 0;
    // The names of one drawing are numbers close together with the same check word:
    // while every member is such a name, each has its place in a table over the range
    // of first words, found without hashing and walked in the order the drawing keeps
    // (m_direct). Otherwise the members are hashed into m_slots.
    bool m_isDirect = true;
    std::uint64_t m_base = 0;   // the first word of m_direct[0]
    std::int64_t m_check = 0;   // a ^ b of every member while direct
    mutable std::vector<std::uint32_t> m_direct;
    mutable std::vector<std::uint32_t> m_slots;
};

class Database;
// The names of `db`'s records from `first` on are to come into `set`, about `expected`
// of them: its table spans them at once (EntitySet::expectNames).
void expectRecordsOf(EntitySet& set, const Database& db, const EntityKey& first, std::size_t expected);

// Makes a new live set and writes its name.
EntitySet& newSelectionSet(SelectionSet name);
EntitySet* findSelectionSet(const SelectionSet name);
bool freeSelectionSet(const SelectionSet name);

// A selection just completed: a new live set named `name` of `members`, which are the
// previous selection from now on (kept with the set until it changes or is freed, so
// that nothing is copied).
void completeSelection(EntitySet&& members, SelectionSet name);
// The members of the last completed selection.
const EntitySet& previousSelection();

}  // namespace qvsim
