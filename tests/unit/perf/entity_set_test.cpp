// The selection set's own index: a long run of adds and removes answers what a plain
// ordered list of unique members answers, and large sets stay sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "hostsim/cmdline/selection_sets.h"

namespace {

using qvsim::EntityKey;
using qvsim::EntitySet;

EntityKey key(std::int64_t n) { return {n, n ^ 0x5156454E54495459ll}; }

// The reference: members in order of addition, each once.
struct PlainSet {
    std::vector<EntityKey> members;
    bool add(const EntityKey& k)
    {
        if (std::find(members.begin(), members.end(), k) != members.end())
            return false;
        members.push_back(k);
        return true;
    }
    bool remove(const EntityKey& k)
    {
        auto it = std::find(members.begin(), members.end(), k);
        if (it == members.end())
            return false;
        members.erase(it);
        return true;
    }
};

void expectSame(const EntitySet& set, const PlainSet& plain)
{
    ASSERT_EQ(set.size(), plain.members.size());
    for (std::size_t i = 0; i < plain.members.size(); ++i)
        ASSERT_EQ(set.at(i), plain.members[i]) << "member " << i;
}

// Names of one drawing (the direct table), of two drawings far apart (the table gives
// way to hashing part way through), and pairs that are no names at all (hashed).
struct KeyKind {
    const char* what;
    EntityKey (*make)(int n);
};
const KeyKind kKeyKinds[] = {
    {"one drawing", [](int n) { return key(1000 + n); }},
    {"two drawings", [](int n) { return key(n % 5 == 0 ? (std::int64_t{3} << 40) + n : 1000 + n); }},
    {"not names", [](int n) { return EntityKey{n * 7919, n % 13}; }},
};

TEST(EntitySetIndex, AgreesWithAPlainListThroughAddsAndRemoves)
{
    for (const KeyKind& kind : kKeyKinds) {
        SCOPED_TRACE(kind.what);
        // Few distinct names, so that adds meet members and removes meet gaps often;
        // the order is read back between runs of changes, so that closing up is
        // exercised too.
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> name(1, 300), action(0, 9);
        EntitySet set;
        PlainSet plain;
        for (int step = 0; step < 20000; ++step) {
            const EntityKey k = kind.make(name(random));
            const int a = action(random);
            if (a < 6)
                ASSERT_EQ(set.add(k), plain.add(k)) << "step " << step;
            else if (a < 9)
                ASSERT_EQ(set.remove(k), plain.remove(k)) << "step " << step;
            else
                ASSERT_EQ(set.contains(k),
                          std::find(plain.members.begin(), plain.members.end(), k) != plain.members.end());
            if (step % 97 == 0)
                expectSame(set, plain);
        }
        expectSame(set, plain);
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_TRUE(set.add(kind.make(7)));
    }
}

TEST(EntitySetIndex, NamesMetInFallingOrderAndFarApart)
{
    EntitySet set;
    for (std::int64_t n = 100'000; n >= 1; --n)
        ASSERT_TRUE(set.add(key(n)));
    ASSERT_TRUE(set.add(key(std::int64_t{1} << 41)));  // far beyond the others
    for (std::int64_t n = 1; n <= 100'000; n += 999)
        ASSERT_FALSE(set.add(key(n)));
    ASSERT_EQ(set.size(), 100'001u);
    EXPECT_EQ(set.at(0), key(100'000));
    EXPECT_EQ(set.at(100'000), key(std::int64_t{1} << 41));
}

TEST(EntitySetIndex, LargeSetsKeepOneOfEachAndCopyWhole)
{
    EntitySet set;
    set.reserve(50'000);
    for (std::int64_t n = 1; n <= 200'000; ++n)
        ASSERT_TRUE(set.add(key(n)));
    for (std::int64_t n = 1; n <= 200'000; n += 3)
        ASSERT_FALSE(set.add(key(n))) << "a member is kept once";
    ASSERT_EQ(set.size(), 200'000u);
    for (std::int64_t n = 2; n <= 200'000; n += 2)
        ASSERT_TRUE(set.remove(key(n)));
    const EntitySet copy = set;
    ASSERT_EQ(copy.size(), 100'000u);
    EXPECT_EQ(copy.at(0), key(1));
    EXPECT_EQ(copy.at(99'999), key(199'999));
    EXPECT_TRUE(copy.contains(key(99'999)));
    EXPECT_FALSE(copy.contains(key(100'000)));
}

}  // namespace
