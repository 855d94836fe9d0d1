// The selection set store and qvedSSAdd, qvedSSLength, qvedSSName, qvedSSFree.
#include "hostsim/cmdline/selection_sets.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/app/accounting.h"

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

}  // namespace

bool EntitySet::add(const EntityKey& key)
{
    if (!m_present.insert(key).second)
        return false;
    m_members.push_back(key);
    return true;
}

bool EntitySet::remove(const EntityKey& key)
{
    if (m_present.erase(key) == 0)
        return false;
    m_members.erase(std::find(m_members.begin(), m_members.end(), key));
    return true;
}

void EntitySet::clear()
{
    m_members.clear();
    m_present.clear();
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

EntitySet* findSelectionSet(const SelectionSet name)
{
    if (!name || (name[0] ^ kSetMark) != name[1])
        return nullptr;
    auto it = store().sets.find(name[0]);
    return it == store().sets.end() ? nullptr : it->second.get();
}

bool freeSelectionSet(const SelectionSet name)
{
    if (!findSelectionSet(name))
        return false;
    store().sets.erase(name[0]);
    --accounting().selectionSets;
    return true;
}

EntitySet& previousSelection() { return store().previous; }

}  // namespace qvsim

namespace {

// A name that names a live entity of an open drawing.
bool namesEntity(const EntityName name)
{
    QvDbObjectId id;
    return qvdbGetObjectId(id, name) == Qvhx::eOk && id.isValid();
}

}  // namespace

int qvedSSAdd(const EntityName name, const SelectionSet set, SelectionSet result)
{
    if (!result)
        return ResultError;
    if (!set) {
        if (name && !namesEntity(name))
            return ResultError;
        qvsim::EntitySet& fresh = qvsim::newSelectionSet(result);
        if (name)
            fresh.add({name[0], name[1]});
        return ResultNormal;
    }
    qvsim::EntitySet* target = qvsim::findSelectionSet(set);
    // Adding into another set than the source is not offered: the caller names one set.
    if (!target || !name || set[0] != result[0] || set[1] != result[1] || !namesEntity(name))
        return ResultError;
    target->add({name[0], name[1]});
    return ResultNormal;
}

int qvedSSLength(const SelectionSet ss, std::int32_t* length)
{
    const qvsim::EntitySet* set = qvsim::findSelectionSet(ss);
    if (!set || !length)
        return ResultError;
    *length = static_cast<std::int32_t>(set->size());
    return ResultNormal;
}

int qvedSSName(const SelectionSet ss, std::int32_t index, EntityName name)
{
    const qvsim::EntitySet* set = qvsim::findSelectionSet(ss);
    if (!set || !name || index < 0 || static_cast<std::size_t>(index) >= set->size())
        return ResultError;
    name[0] = set->at(static_cast<std::size_t>(index)).a;
    name[1] = set->at(static_cast<std::size_t>(index)).b;
    return ResultNormal;
}

int qvedSSFree(const SelectionSet ss)
{
    return qvsim::freeSelectionSet(ss) ? ResultNormal : ResultError;
}
