// The selection set store and qvedSSAdd, qvedSSLength, qvedSSName, qvedSSFree.
#include "hostsim/cmdline/selection_sets.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/near_globals.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "hostsim/progress/progress.h"

namespace qvsim {

namespace {

// The second word checks the first, so a stray pair of numbers is not taken for a set.
constexpr std::int64_t kSetMark = 0x5353'7365'7400'0000LL;

struct Store {
    std::unordered_map<std::int64_t, std::unique_ptr<EntitySet>> sets;
    std::int64_t nextId = 1;
    EntitySet previous;
};

Store& store()
{
    static Store s;
    return s;
}

// What every call of a command's walk reads, apart from the store so that reaching it
// takes no guard of a static's first use: constant-initialised, it is ready before any
// code runs.
struct Recent {
    // The set a caller is walking with qvedSSName, and the last index it asked for; the
    // set itself while it is live (null once freed), so that the next member is found
    // with no look-up.
    std::int64_t walked = 0;
    std::int64_t walkedMark = 0;  // the second word of its name
    std::int32_t lastIndex = -1;
    const EntitySet* walkedSet = nullptr;
    // The two sets findSelectionSet found last (null when freed): a command walks one set
    // while it adds to another, asking for each in turn. `latest` is the one found last,
    // the other the one a third set takes the place of.
    struct Found {
        std::int64_t id = 0;
        EntitySet* set = nullptr;
    };
    Found found[2];
    std::uint8_t latest = 0;
    // The set whose members are the previous selection, while it is live and unchanged
    // (0 once they are kept apart): completing a selection makes its set and nothing
    // else, and the members move over when the set is freed.
    std::int64_t previousFrom = 0;
};
constinit Recent g_recent;

// The live set a name names, or null: the last two found are answered inline.
EntitySet* setNamed(const SelectionSet name);
inline EntitySet* lookUp(const SelectionSet name)
{
    if (!name || (name[0] ^ kSetMark) != name[1])
        return nullptr;
    Recent& r = g_recent;
    for (std::uint8_t i = 0; i < 2; ++i)
        if (r.found[i].set && r.found[i].id == name[0]) {
            r.latest = i;
            return r.found[i].set;
        }
    return setNamed(name);
}

std::size_t hashOf(const EntityKey& k)
{
    // The finaliser of splitmix64: names that differ in one bit land far apart.
    std::uint64_t x = static_cast<std::uint64_t>(k.a) ^ (static_cast<std::uint64_t>(k.b) * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(x ^ (x >> 31));
}

// A command asks for member `index` of set `id`: the progress line follows the walk.
void noteWalk(std::int64_t id, const EntitySet& set, std::int32_t index, std::size_t size)
{
    Recent& s = g_recent;
    if (s.walked != id || index < s.lastIndex) {
        s.walked = id;
        s.walkedMark = id ^ kSetMark;
        s.walkedSet = &set;
        progressBegin(L"Processing objects", size);
    }
    s.lastIndex = index;
    progressAt(static_cast<std::size_t>(index) + 1);
}

// A command walking a set opens each member in turn: in a large drawing each record
// would be a wait for memory. The records a few members ahead are asked for early, and
// the open state behind them (read at the open) once they have arrived. Inlined where it
// is used: on its own it would have no effect the compiler keeps, and the call would go.
// Every member of a set in the store is an entity name (each way in checks it), so its
// first word alone finds the record; a stray pair would only prefetch another line.
[[gnu::always_inline]] inline void prefetchAhead(const EntityKey* members, std::size_t count, std::size_t index)
{
    constexpr std::size_t kRecordAhead = 8, kWrapperAhead = 4;
#if defined(__GNUC__) && !defined(QVHX_NO_PREFETCH)
    auto prefetchRecord = [](const QvDbImpObject* ahead) {
        if (ahead) {
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->id);
        }
    };
    auto prefetchWrapper = [](const QvDbImpObject* near) {
        if (near)
            __builtin_prefetch(near->id.wrapper);
    };
    if (index + kRecordAhead < count) [[likely]] {
        // The two are most often records of one drawing (their ids' upper words the
        // same): its table is found once for both, as resolveObjectId finds it for each.
        const auto ahead = static_cast<std::uint64_t>(members[index + kRecordAhead].a);
        const auto near = static_cast<std::uint64_t>(members[index + kWrapperAhead].a);
        const auto upper = static_cast<std::uint32_t>(ahead >> 32);
        if (upper == static_cast<std::uint32_t>(near >> 32)) {
            static_assert(idbits::kIndexBits - 32 == 8, "the index's upper bits are the low byte of the upper word");
            const Database* db = (upper & 0xFFu) ? nullptr : databaseBySerial(upper >> 8);
            if (db) {
                prefetchRecord(db->object(static_cast<std::uint32_t>(ahead)));
                prefetchWrapper(db->object(static_cast<std::uint32_t>(near)));
            }
            return;
        }
    }
    auto record = [&](std::size_t i) -> const QvDbImpObject* {
        if (i >= count)
            return nullptr;
        return resolveObjectId(QvDbObjectId(static_cast<std::uint64_t>(members[i].a)));
    };
    prefetchRecord(record(index + kRecordAhead));
    prefetchWrapper(record(index + kWrapperAhead));
#else
    (void)members;
    (void)count;
    (void)index;
    (void)kRecordAhead;
    (void)kWrapperAhead;
#endif
}

}  // namespace

// ---- the direct index ------------------------------------------------------------

namespace {
// The direct table stays within this many entries per member (and this many at least),
// so that a few far-apart names do not make a huge table.
constexpr std::uint64_t kDirectPerMember = 16;
constexpr std::uint64_t kDirectAtLeast = 1u << 16;
}  // namespace

bool EntitySet::widenTo(const EntityKey& key)
{
    const auto a = static_cast<std::uint64_t>(key.a);
    // The table ends below the largest first word, so that its range never wraps round
    // (no drawing's names come near it).
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    if (a == kTop)
        return false;
    const std::size_t live = size() + 1;
    const std::uint64_t limit = std::max<std::uint64_t>(kDirectAtLeast, kDirectPerMember * live);
    if (m_direct.empty()) {
        m_base = a;
        m_check = key.a ^ key.b;
        // Grown with zeros made by value (never by copies of a given one), which the
        // compiler turns into a memset: a table of a million names grows in a few.
        m_direct.resize(static_cast<std::size_t>(std::min({std::uint64_t{64}, limit, kTop - a})));
        return true;
    }
    if ((key.a ^ key.b) != m_check)
        return false;
    const std::uint64_t low = std::min(a, m_base);
    const std::uint64_t high = std::max(a + 1, m_base + m_direct.size());
    if (high - low > limit)
        return false;
    if (low < m_base) {
        // Room below, with as much again to spare, so that names met in falling order
        // do not move the table each time.
        const std::uint64_t spare = std::min<std::uint64_t>(m_base - low + m_direct.size(), low - 0);
        const std::uint64_t newBase = low - std::min(spare, limit - (high - low));
        std::vector<std::uint32_t> wider(static_cast<std::size_t>(m_base - newBase) + m_direct.size());
        std::copy(m_direct.begin(), m_direct.end(), wider.begin() + static_cast<std::ptrdiff_t>(m_base - newBase));
        m_direct.swap(wider);
        m_base = newBase;
    }
    if (a - m_base >= m_direct.size()) {
        const std::uint64_t wanted = std::max<std::uint64_t>(a - m_base + 1, 2 * m_direct.size());
        m_direct.resize(static_cast<std::size_t>(std::min({wanted, limit, kTop - m_base})));
    }
    return true;
}

void EntitySet::expectNames(const EntityKey& first, std::uint64_t end, std::size_t expected)
{
    const auto a = static_cast<std::uint64_t>(first.a);
    if (!m_isDirect || end <= a || first == EntityKey{})
        return;
    const std::uint64_t limit = std::max<std::uint64_t>(kDirectAtLeast, kDirectPerMember * std::max(expected, size() + 1));
    if (m_direct.empty()) {
        m_base = a;
        m_check = first.a ^ first.b;
        m_direct.resize(static_cast<std::size_t>(std::min(end - a, limit)));
        return;
    }
    if ((first.a ^ first.b) != m_check || a < m_base)
        return;
    const std::uint64_t wanted = std::min(end - m_base, limit);
    if (wanted > m_direct.size())
        m_direct.resize(static_cast<std::size_t>(wanted));
}

void expectRecordsOf(EntitySet& set, const Database& db, const EntityKey& first, std::size_t expected)
{
    set.expectNames(first, (std::uint64_t{db.serial()} << idbits::kIndexBits) + db.objectSlots(), expected);
}

// ---- the hashed index ------------------------------------------------------------

std::size_t EntitySet::slotOf(const EntityKey& key) const
{
    if (m_slots.empty())
        return 0;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = m_slots[i];
        if (s == 0)
            return m_slots.size();
        if (s != kGone && m_members[s - 1] == key)
            return i;
    }
}

void EntitySet::place(std::uint32_t position) const
{
    if (m_isDirect) {
        m_direct[static_cast<std::size_t>(static_cast<std::uint64_t>(m_members[position].a) - m_base)] = position + 1;
        return;
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hashOf(m_members[position]) & mask;
    while (m_slots[i] != 0 && m_slots[i] != kGone)
        i = (i + 1) & mask;
    m_slots[i] = position + 1;
}

void EntitySet::rebuildIndex(std::size_t slotCount) const
{
    if (m_isDirect)
        std::fill(m_direct.begin(), m_direct.end(), 0u);
    else
        m_slots.assign(slotCount, 0);
    for (std::size_t p = 0; p < m_members.size(); ++p)
        if (!(m_members[p] == EntityKey{}))
            place(static_cast<std::uint32_t>(p));
}

void EntitySet::toHashed()
{
    m_isDirect = false;
    std::vector<std::uint32_t>().swap(m_direct);
    std::size_t slots = 16;
    while (slots < 2 * (m_members.size() + 1))
        slots *= 2;
    rebuildIndex(slots);
}

// ---- both ------------------------------------------------------------------------

std::uint32_t EntitySet::find(const EntityKey& key) const
{
    if (m_isDirect) {
        if (!inRange(key))
            return kNone;
        const std::uint32_t p = m_direct[static_cast<std::size_t>(static_cast<std::uint64_t>(key.a) - m_base)];
        return p == 0 ? kNone : p - 1;
    }
    const std::size_t slot = slotOf(key);
    return slot < m_slots.size() ? m_slots[slot] - 1 : kNone;
}

void EntitySet::closeUp() const
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), EntityKey{}), m_members.end());
    m_removed = 0;
    rebuildIndex(m_slots.size());
}

void EntitySet::reserve(std::size_t n)
{
    m_members.reserve(n);
    if (m_isDirect)
        return;  // the direct table grows with the range its names take
    std::size_t slots = 16;
    while (slots < 2 * n)
        slots *= 2;
    if (slots > m_slots.size()) {
        if (m_removed)
            closeUp();
        rebuildIndex(slots);
    }
}

bool EntitySet::addOutOfRange(const EntityKey& key)
{
    if (find(key) != kNone)
        return false;
    if (key == EntityKey{})
        return false;  // {0, 0} names nothing (and marks removed members)
    if (m_isDirect && !inRange(key) && !widenTo(key))
        toHashed();
    // The hashed index is kept at most half full, removed members counted, so that
    // probes stay short.
    if (!m_isDirect && 2 * (m_members.size() + 1) > m_slots.size()) {
        if (m_removed)
            closeUp();
        if (2 * (m_members.size() + 1) > m_slots.size())
            rebuildIndex(std::max<std::size_t>(16, 2 * m_slots.size()));
    }
    m_members.push_back(key);
    place(static_cast<std::uint32_t>(m_members.size() - 1));
    return true;
}

bool EntitySet::remove(const EntityKey& key)
{
    const std::uint32_t position = find(key);
    if (position == kNone)
        return false;
    if (m_isDirect) {
        m_direct[static_cast<std::size_t>(static_cast<std::uint64_t>(key.a) - m_base)] = 0;
    } else {
        m_slots[slotOf(key)] = kGone;
    }
    m_members[position] = EntityKey{};
    ++m_removed;
    return true;
}

void EntitySet::clear()
{
    m_members.clear();
    m_slots.clear();
    m_direct.clear();
    m_isDirect = true;
    m_removed = 0;
}

EntitySet& newSelectionSet(SelectionSet name)
{
    Store& s = store();
    const std::int64_t id = s.nextId++;
    auto set = std::make_unique<EntitySet>();
    EntitySet& ref = *set;
    s.sets.emplace(id, std::move(set));
    name[0] = id;
    name[1] = id ^ kSetMark;
    ++accounting().selectionSets;
    return ref;
}

namespace {

// A set neither of the two found last: from the store, in place of the older one.
EntitySet* setNamed(const SelectionSet name)
{
    const auto& sets = store().sets;
    auto it = sets.find(name[0]);
    if (it == sets.end())
        return nullptr;
    Recent& r = g_recent;
    r.latest = static_cast<std::uint8_t>(1 - r.latest);
    r.found[r.latest] = {name[0], it->second.get()};
    return it->second.get();
}

}  // namespace

namespace {

// The previous selection kept apart from its set, before the set changes (a copy) or
// goes (`set` is then moved from).
void keepPreviousApart(EntitySet& set, bool freeing)
{
    Store& s = store();
    if (freeing)
        s.previous = std::move(set);
    else
        s.previous = set;
    g_recent.previousFrom = 0;
}

}  // namespace

// A command asks for the same set or two once per object: the last two found are kept.
// The caller may change the set it finds, so the previous selection is kept apart first.
EntitySet* findSelectionSet(const SelectionSet name)
{
    EntitySet* set = lookUp(name);
    if (set && name[0] == g_recent.previousFrom)
        keepPreviousApart(*set, false);
    return set;
}

void completeSelection(EntitySet&& members, SelectionSet name)
{
    newSelectionSet(name) = std::move(members);
    g_recent.previousFrom = name[0];
}

bool freeSelectionSet(const SelectionSet name)
{
    EntitySet* set = lookUp(name);
    if (!set)
        return false;
    Recent& r = g_recent;
    if (name[0] == r.previousFrom)
        keepPreviousApart(*set, true);
    if (r.walked == name[0]) {
        progressEnd();
        r.walked = 0;
        r.walkedMark = 0;
        r.lastIndex = -1;
        r.walkedSet = nullptr;
    }
    for (Recent::Found& f : r.found)
        if (f.id == name[0])
            f = {};
    store().sets.erase(name[0]);
    --accounting().selectionSets;
    return true;
}

const EntitySet& previousSelection()
{
    Store& s = store();
    if (g_recent.previousFrom) {
        // A live set: freeing it keeps its members apart first.
        if (const auto it = s.sets.find(g_recent.previousFrom); it != s.sets.end())
            keepPreviousApart(*it->second, false);
        g_recent.previousFrom = 0;
    }
    return s.previous;
}

}  // namespace qvsim

namespace {

// A name that names a live entity of an open drawing: what qvdbGetObjectId and isValid
// answer together, asked of the record directly so that the call makes no host call of
// its own (and so has none to keep from counting or failing).
bool namesEntity(const EntityName name)
{
    const QvDbImpObject* r = qvsim::resolveEntityName(name);
    return r && !r->erased;
}

// A set filled name by name is mostly filled with the records of the name's drawing
// that follow it (a command's working set): its table spans them at once.
void expectDrawing(qvsim::EntitySet& set, const EntityName name)
{
    const QvDbImpObject* r = qvsim::resolveEntityName(name);
    if (r && r->id.db)
        qvsim::expectRecordsOf(set, *r->id.db, {name[0], name[1]}, set.size() + 1);
}

// A new set, with the entity named or none: once per set, kept out of the way of the adds
// to it that follow.
[[gnu::noinline]] int addToNewSet(const EntityName name, SelectionSet result)
{
    if (name && !namesEntity(name))
        return ResultError;
    qvsim::EntitySet& fresh = qvsim::newSelectionSet(result);
    if (name) {
        expectDrawing(fresh, name);
        fresh.add({name[0], name[1]});
    }
    return ResultNormal;
}

}  // namespace

namespace {

// Every call's checks and steps, one by one: whatever the add's own way does not cover.
[[gnu::noinline]] int addAnyWay(const EntityName name, const SelectionSet set, SelectionSet result)
{
    if (qvsim::faultHit(qvsim::Fault::SSAdd))
        return ResultError;
    if (!result)
        return ResultError;
    if (!set)
        return addToNewSet(name, result);
    qvsim::EntitySet* target = qvsim::lookUp(set);
    // Adding into another set than the source is not offered: the caller names one set.
    if (!target || !name || set[0] != result[0] || set[1] != result[1] || !namesEntity(name))
        return ResultError;
    if (set[0] == qvsim::g_recent.previousFrom)
        qvsim::keepPreviousApart(*target, false);
    expectDrawing(*target, name);
    target->add({name[0], name[1]});
    return ResultNormal;
}

}  // namespace

// A command fills a set name by name: a live entity's name into one of the two sets
// found last, where the direct table spans it and the order has room, with no fault
// armed, is added here as the general way would add it; any other call goes that way.
// Flattened: the steps it takes inline make no call that would need registers saved.
[[gnu::flatten]] int qvedSSAdd(const EntityName name, const SelectionSet set, SelectionSet result)
{
    using namespace qvsim;
    if (detail::g_faultsActive || !name || !set || !result)
        return addAnyWay(name, set, result);
    const std::int64_t id = set[0];
    if ((id ^ kSetMark) != set[1] || result[0] != id || result[1] != set[1])
        return addAnyWay(name, set, result);
    Recent& r = g_recent;
    // A found set's id is never 0, the id of an entry cleared (whose set is null).
    EntitySet* target = nullptr;
    std::uint8_t slot = 0;
    if (r.found[0].id == id) {
        target = r.found[0].set;
    } else if (r.found[1].id == id) {
        target = r.found[1].set;
        slot = 1;
    }
    if (!target || id == r.previousFrom || !namesEntity(name))
        return addAnyWay(name, set, result);
    r.latest = slot;
    if (target->addInPlace({name[0], name[1]}) == EntitySet::InPlace::Unsettled)
        return addAnyWay(name, set, result);
    return ResultNormal;
}

int qvedSSLength(const SelectionSet ss, std::int32_t* length)
{
    if (qvsim::faultHit(qvsim::Fault::SSLength))
        return ResultError;
    const qvsim::EntitySet* set = qvsim::lookUp(ss);
    if (!set || !length)
        return ResultError;
    *length = static_cast<std::int32_t>(set->size());
    return ResultNormal;
}

namespace {

// Every call's checks and steps, one by one: whatever the walk's own way does not cover.
[[gnu::noinline]] int nameAnyWay(const SelectionSet ss, std::int32_t index, EntityName name)
{
    if (qvsim::faultHit(qvsim::Fault::SSName))
        return ResultError;
    const qvsim::EntitySet* set = qvsim::lookUp(ss);
    if (!set || !name || index < 0)
        return ResultError;
    const std::size_t size = set->size();
    if (static_cast<std::size_t>(index) >= size)
        return ResultError;
    const std::vector<qvsim::EntityKey>& members = set->members();
    const qvsim::EntityKey& member = members[static_cast<std::size_t>(index)];
    name[0] = member.a;
    name[1] = member.b;
    qvsim::noteWalk(ss[0], *set, index, size);
    qvsim::prefetchAhead(members.data(), members.size(), static_cast<std::size_t>(index));
    return ResultNormal;
}

// The clock's look, out of line and in tail position, so that the walk's own way saves
// no registers for it.
[[gnu::noinline]] int namedAfterProgress(std::size_t done)
{
    qvsim::progressAt(done);
    return ResultNormal;
}

}  // namespace

// A command walks its set member by member, forwards: a member of the set being walked,
// at or past the one asked for last, with no fault armed and no removed member waiting
// to be closed up, is answered here with what the general way would do (the same name,
// the same progress step, the same read-ahead); any other call goes the general way.
int qvedSSName(const SelectionSet ss, std::int32_t index, EntityName name)
{
    using namespace qvsim;
    const Recent& r = g_recent;
    if (detail::g_faultsActive || !ss || !name || ss[0] != r.walked || !r.walkedSet || ss[1] != r.walkedMark ||
        index < r.lastIndex)
        return nameAnyWay(ss, index, name);
    const EntitySet& set = *r.walkedSet;
    const std::vector<EntityKey>& held = set.membersAsHeld();
    const EntityKey* members = held.data();
    const std::size_t count = held.size();
    const auto i = static_cast<std::size_t>(index);
    if (set.removedPending() != 0 || i >= count)
        return nameAnyWay(ss, index, name);
    name[0] = members[i].a;
    name[1] = members[i].b;
    g_recent.lastIndex = index;
    prefetchAhead(members, count, i);
    if (i + 1 >= progress_detail::g_nextCheck)
        return namedAfterProgress(i + 1);
    return ResultNormal;
}

int qvedSSFree(const SelectionSet ss)
{
    return qvsim::freeSelectionSet(ss) ? ResultNormal : ResultError;
}
