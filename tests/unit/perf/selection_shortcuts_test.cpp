// The selection's shortcuts answer what the plain work answers: a filter's answer kept
// per kind against its tests worked out one by one, the sets found last against freed
// and other sets, and an entity name checked in place of the calls it stands for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/cmdline/selection_filter.h"
#include "hostsim/cmdline/selection_sets.h"
#include "hostsim/db/database.h"
#include "hostsim/db/entity_list.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/faults/faults.h"
#include "tests/support/host_fixture.h"

namespace {

using qvsim::SelectionFilter;

resbuf* typeIs(const wchar_t* pattern) { return qvutBuildList(TypeDxf0, pattern, TypeNone); }

// A list and what it answers, put together from its tests with plain logic. Each test is
// a list of its own, compiled afresh for every record, so that nothing one record taught a
// filter is used for the next.
struct FilterCase {
    const char* what;
    std::function<resbuf*()> list;
    std::vector<std::function<resbuf*()>> tests;
    std::function<bool(const std::vector<bool>&)> combine;
};

const std::vector<FilterCase>& filterCases()
{
    static const std::vector<FilterCase> cases = {
        {"the module's text filter",
         [] {
             return qvutBuildList(-4, L"<OR", TypeDxf0, L"ATTDEF", TypeDxf0, L"TEXT", TypeDxf0, L"MTEXT", -4, L"<AND",
                                  TypeDxf0, L"INSERT", 66, 1, -4, L"AND>", -4, L"OR>", TypeNone);
         },
         {[] { return typeIs(L"ATTDEF"); }, [] { return typeIs(L"TEXT"); }, [] { return typeIs(L"MTEXT"); },
          [] { return typeIs(L"INSERT"); }, [] { return qvutBuildList(66, 1, TypeNone); }},
         [](const std::vector<bool>& v) { return v[0] || v[1] || v[2] || (v[3] && v[4]); }},
        {"not of a type and a flag",
         [] {
             return qvutBuildList(-4, L"<NOT", -4, L"<AND", TypeDxf0, L"INSERT", 66, 1, -4, L"AND>", -4, L"NOT>",
                                  TypeNone);
         },
         {[] { return typeIs(L"INSERT"); }, [] { return qvutBuildList(66, 1, TypeNone); }},
         [](const std::vector<bool>& v) { return !(v[0] && v[1]); }},
        {"xor of a type and a layer",
         [] { return qvutBuildList(-4, L"<XOR", TypeDxf0, L"*TEXT", 8, L"NOTES", -4, L"XOR>", TypeNone); },
         {[] { return typeIs(L"*TEXT"); }, [] { return qvutBuildList(8, L"NOTES", TypeNone); }},
         [](const std::vector<bool>& v) { return v[0] != v[1]; }},
        {"xor of two types",
         [] { return qvutBuildList(-4, L"<XOR", TypeDxf0, L"TEXT", TypeDxf0, L"*TEXT", -4, L"XOR>", TypeNone); },
         {[] { return typeIs(L"TEXT"); }, [] { return typeIs(L"*TEXT"); }},
         [](const std::vector<bool>& v) { return v[0] != v[1]; }},
        {"a type or a flag, and not a layer",
         [] {
             return qvutBuildList(-4, L"<OR", TypeDxf0, L"TEXT", 66, 1, -4, L"OR>", -4, L"<NOT", 8, L"0", -4, L"NOT>",
                                  TypeNone);
         },
         {[] { return typeIs(L"TEXT"); }, [] { return qvutBuildList(66, 1, TypeNone); },
          [] { return qvutBuildList(8, L"0", TypeNone); }},
         [](const std::vector<bool>& v) { return (v[0] || v[1]) && !v[2]; }},
        {"a flag of zero or not a block reference",
         [] {
             return qvutBuildList(-4, L"<OR", 66, 0, -4, L"<NOT", TypeDxf0, L"INSERT", -4, L"NOT>", -4, L"OR>",
                                  TypeNone);
         },
         {[] { return qvutBuildList(66, 0, TypeNone); }, [] { return typeIs(L"INSERT"); }},
         [](const std::vector<bool>& v) { return v[0] || !v[1]; }},
        {"a type and a height from the entity's list",
         [] { return qvutBuildList(TypeDxf0, L"~LINE", -4, L">=", 40, 2.5, TypeNone); },
         {[] { return typeIs(L"~LINE"); }, [] { return qvutBuildList(-4, L">=", 40, 2.5, TypeNone); }},
         [](const std::vector<bool>& v) { return v[0] && v[1]; }},
        {"kinds the host does not model",
         [] {
             return qvutBuildList(-4, L"<OR", TypeDxf0, L"CIRCLE,ARC", -4, L"<NOT", TypeDxf0, L"*", -4, L"NOT>", -4,
                                  L"OR>", TypeNone);
         },
         {[] { return typeIs(L"CIRCLE,ARC"); }, [] { return typeIs(L"*"); }},
         [](const std::vector<bool>& v) { return v[0] || !v[1]; }},
        {"not of a type, xor a type or a layer",
         [] {
             return qvutBuildList(-4, L"<XOR", -4, L"<NOT", TypeDxf0, L"TEXT", -4, L"NOT>", -4, L"<OR", TypeDxf0,
                                  L"MTEXT", 8, L"LOCKED", -4, L"OR>", -4, L"XOR>", TypeNone);
         },
         {[] { return typeIs(L"TEXT"); }, [] { return typeIs(L"MTEXT"); },
          [] { return qvutBuildList(8, L"LOCKED", TypeNone); }},
         [](const std::vector<bool>& v) { return !v[0] != (v[1] || v[2]); }},
        {"no list", [] { return nullptr; }, {}, [](const std::vector<bool>&) { return true; }},
    };
    return cases;
}

bool admitsAlone(const std::function<resbuf*()>& build, const QvDbImpObject& record)
{
    resbuf* list = build();
    SelectionFilter f;
    EXPECT_TRUE(f.compile(list));
    qvutRelRb(list);
    return f.admits(record);
}

class SelectionShortcuts : public qvtest::HostFixture {
protected:
    // Every record of model space, in drawing order.
    std::vector<const QvDbImpObject*> records() const
    {
        std::vector<const QvDbImpObject*> out;
        for (std::uint32_t index : db().modelSpace())
            out.push_back(db().object(index));
        return out;
    }
};

// Block references with and without attributes, one of them erased, texts on a locked
// layer, kinds the host does not model; each list is walked both ways, so that the first
// record of a kind to teach the filter differs.
TEST_F(SelectionShortcuts, AFiltersAnswerKeptByKindIsWhatItsTestsGive)
{
    for (const char* drawing : {"cmdline_selection.json", "tscale_elsewhere.json", "db_every_kind.json"}) {
        SCOPED_TRACE(drawing);
        loadFixture(drawing);
        std::vector<const QvDbImpObject*> all = records();
        ASSERT_GT(all.size(), 5u);
        // An erased block reference with attributes reads 0 for group 66.
        for (const QvDbImpObject* r : all)
            if (r->kind == qvsim::EntityKind::BlockReference && qvsim::hasLiveAttributes(qvsim::asInsertRecord(*r))) {
                db().setErased(*const_cast<QvDbImpObject*>(r), true);
                break;
            }
        for (const FilterCase& c : filterCases()) {
            SCOPED_TRACE(c.what);
            for (bool backwards : {false, true}) {
                resbuf* list = c.list();
                SelectionFilter filter;
                ASSERT_TRUE(filter.compile(list));
                qvutRelRb(list);
                for (std::size_t i = 0; i < all.size(); ++i) {
                    const QvDbImpObject& r = *all[backwards ? all.size() - 1 - i : i];
                    std::vector<bool> values;
                    for (const auto& test : c.tests)
                        values.push_back(admitsAlone(test, r));
                    EXPECT_EQ(filter.admits(r), c.combine(values))
                        << "handle " << std::hex << r.handle << (r.erased ? " (erased)" : "")
                        << (backwards ? ", walked backwards" : "");
                }
            }
        }
    }
}

// The shortcut is kept for one list only: compiling another into the same filter forgets it.
TEST_F(SelectionShortcuts, ACompiledAgainFilterForgetsWhatItKept)
{
    loadFixture("cmdline_selection.json");
    const QvDbImpObject& text = *qvsim::resolveObjectId(idOf("10"));
    SelectionFilter filter;
    resbuf* list = typeIs(L"TEXT");
    ASSERT_TRUE(filter.compile(list));
    qvutRelRb(list);
    EXPECT_TRUE(filter.admits(text));
    list = typeIs(L"LINE");
    ASSERT_TRUE(filter.compile(list));
    qvutRelRb(list);
    EXPECT_FALSE(filter.admits(text));
}

// Three sets asked for in turn, two of them kept as the last found: a freed one is told
// apart wherever it was kept, and the others still answer their own members.
TEST_F(SelectionShortcuts, SetsFoundLastAreToldApartOnceFreed)
{
    loadFixture("cmdline_selection.json");
    const char* handles[] = {"10", "12", "14", "15"};
    EntityName names[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(qvdbGetXelName(names[i], idOf(handles[i])), Qvhx::eOk);
    SelectionSet sets[3];
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(qvedSSAdd(nullptr, nullptr, sets[s]), ResultNormal);
        // Set s holds names s.. in order, added while the others are asked for between.
        for (int i = s; i < 4; ++i) {
            ASSERT_EQ(qvedSSAdd(names[i], sets[s], sets[s]), ResultNormal);
            std::int32_t n = 0;
            for (int other = 0; other < s; ++other)
                ASSERT_EQ(qvedSSLength(sets[other], &n), ResultNormal);
        }
    }
    auto expectMembers = [&](int s) {
        std::int32_t n = -1;
        ASSERT_EQ(qvedSSLength(sets[s], &n), ResultNormal) << "set " << s;
        ASSERT_EQ(n, 4 - s) << "set " << s;
        for (int i = 0; i < n; ++i) {
            EntityName got = {0, 0};
            ASSERT_EQ(qvedSSName(sets[s], i, got), ResultNormal);
            EXPECT_EQ(got[0], names[s + i][0]) << "set " << s << " member " << i;
            EXPECT_EQ(got[1], names[s + i][1]) << "set " << s << " member " << i;
        }
        EntityName past = {0, 0};
        EXPECT_EQ(qvedSSName(sets[s], n, past), ResultError) << "one past the end";
        EXPECT_EQ(qvedSSName(sets[s], -1, past), ResultError);
    };
    // The walk of one set while another is added to, then a third, then back.
    for (int round = 0; round < 2; ++round)
        for (int s : {0, 1, 0, 2, 1, 2})
            expectMembers(s);

    // Freed while kept as the latest found, then while kept as the other one.
    EXPECT_EQ(qvedSSFree(sets[1]), ResultNormal);
    std::int32_t n = 0;
    EXPECT_EQ(qvedSSLength(sets[1], &n), ResultError);
    EntityName got = {0, 0};
    EXPECT_EQ(qvedSSName(sets[1], 0, got), ResultError);
    EXPECT_EQ(qvedSSAdd(names[0], sets[1], sets[1]), ResultError);
    expectMembers(0);
    expectMembers(2);
    EXPECT_EQ(qvedSSFree(sets[2]), ResultNormal);
    expectMembers(0);
    EXPECT_EQ(qvedSSName(sets[2], 0, got), ResultError);
    EXPECT_EQ(qvedSSFree(sets[2]), ResultError) << "freed twice";
    EXPECT_EQ(qvedSSFree(sets[0]), ResultNormal);
    EXPECT_EQ(qvedSSName(sets[0], 0, got), ResultError);
}

// What qvedSSAdd takes, against what qvdbGetObjectId and isValid say of the same name:
// an erased entity, a name of a closed drawing, words that are no name, and calls
// counted for faults (the add's own check counts as no call of another kind).
TEST_F(SelectionShortcuts, AnAddTakesWhatTheNameCallsWouldTake)
{
    loadFixture("cmdline_selection.json");
    EntityName live, erased, closed;
    ASSERT_EQ(qvdbGetXelName(live, idOf("10")), Qvhx::eOk);
    ASSERT_EQ(qvdbGetXelName(erased, idOf("14")), Qvhx::eOk);
    db().setErased(*qvsim::resolveObjectId(idOf("14")), true);
    // A drawing opened after it and closed again leaves names that name nothing.
    loadFixture("cmdline_selection.json");
    ASSERT_EQ(qvdbGetXelName(closed, idOf("12")), Qvhx::eOk);
    const std::int64_t closedWords[2] = {closed[0], closed[1]};
    closeDocument(qvsim::currentDocument());
    const EntityName names[] = {
        {live[0], live[1]},
        {erased[0], erased[1]},
        {closedWords[0], closedWords[1]},
        {live[0], live[1] ^ 1},
        {0, 0},
        {live[0] + 1000000, (live[0] + 1000000) ^ static_cast<std::int64_t>(qvsim::idbits::kNameTag)},
    };
    SelectionSet set;
    ASSERT_EQ(qvedSSAdd(nullptr, nullptr, set), ResultNormal);
    std::int32_t expectedLength = 0;
    for (const EntityName& name : names) {
        QvDbObjectId id;
        const bool named = qvdbGetObjectId(id, name) == Qvhx::eOk && id.isValid();
        EXPECT_EQ(qvedSSAdd(name, set, set), named ? ResultNormal : ResultError) << name[0] << " " << name[1];
        SelectionSet fresh;
        EXPECT_EQ(qvedSSAdd(name, nullptr, fresh), named ? ResultNormal : ResultError);
        if (named) {
            ++expectedLength;
            qvedSSFree(fresh);
        }
    }
    std::int32_t n = 0;
    ASSERT_EQ(qvedSSLength(set, &n), ResultNormal);
    EXPECT_EQ(n, expectedLength);
    EXPECT_EQ(expectedLength, 1) << "only the live entity's name is taken";

    // An add counts as one call of its own kind and of no other, and an armed name call
    // is still there for the next call that makes one.
    qvsim::armFault(qvsim::Fault::GetObjectId, 1);
    EXPECT_EQ(qvedSSAdd(live, set, set), ResultNormal);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::GetObjectId), 0);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::SSAdd), 1);
    QvDbObjectId id;
    EXPECT_NE(qvdbGetObjectId(id, live), Qvhx::eOk) << "the armed call fails now";
    qvsim::armFault(qvsim::Fault::SSAdd, 2);
    EXPECT_EQ(qvedSSAdd(live, set, set), ResultNormal);
    EXPECT_EQ(qvedSSAdd(live, set, set), ResultError);
    qvsim::disarmFaults();
    qvedSSFree(set);
}

// {0, 0} names nothing and marks a removed member: it is refused, by the table's own
// range too (pairs of equal words share the check word of {0, 0}, and a table grown
// downwards from 1 starts at 0).
TEST(SelectionShortcutsInTheSet, TheEmptyPairIsNoMemberAnywhereInTheTable)
{
    qvsim::EntitySet set;
    ASSERT_TRUE(set.add({3, 3}));
    ASSERT_TRUE(set.add({1, 1}));
    EXPECT_FALSE(set.add({0, 0}));
    EXPECT_FALSE(set.contains({0, 0}));
    ASSERT_TRUE(set.remove({3, 3}));
    EXPECT_FALSE(set.add({0, 0})) << "nor once a member is removed";
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.at(0), (qvsim::EntityKey{1, 1}));
}

// Pairs whose first words reach the top of their range, with one check word, and ones
// far below them: the table's range must not wrap round past the top.
TEST(SelectionShortcutsInTheSet, FirstWordsAtTheTopOfTheirRange)
{
    const std::int64_t top = -1;  // all bits set: the largest first word
    auto key = [](std::int64_t a) { return qvsim::EntityKey{a, a ^ 7}; };
    // A table that starts near the top, grows up to it and meets the top itself; one that
    // starts closer to the top than its first size; each then meets pairs far below.
    const std::vector<std::vector<qvsim::EntityKey>> runs = {
        {key(top - 100), key(top - 5), key(top), key(5), key(top - 1), key(top - 70)},
        {key(top - 10), key(5), key(top - 3), key(6)},
    };
    for (const std::vector<qvsim::EntityKey>& keys : runs) {
        qvsim::EntitySet set;
        for (const qvsim::EntityKey& k : keys)
            ASSERT_TRUE(set.add(k));
        for (const qvsim::EntityKey& k : keys) {
            EXPECT_FALSE(set.add(k)) << "kept once";
            EXPECT_TRUE(set.contains(k));
        }
        ASSERT_EQ(set.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(set.at(i), keys[i]);
        EXPECT_FALSE(set.contains(key(7)));
    }
}

}  // namespace
