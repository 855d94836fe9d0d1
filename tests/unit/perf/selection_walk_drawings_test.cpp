// A walk through a set whose members are records of two drawings, in runs and
// interleaved, one drawing closed under the walk and some records erased: every member
// is named as it was added, whatever the read-ahead finds of the records a few ahead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "tests/support/host_fixture.h"

namespace {

class SelectionWalkDrawings : public qvtest::HostFixture {
protected:
    // The names of `count` new texts of the current drawing.
    std::vector<std::vector<std::int64_t>> texts(int count)
    {
        std::vector<std::vector<std::int64_t>> names;
        for (int i = 0; i < count; ++i) {
            QvDbImpObject* r = db().appendToModelSpace(qvsim::newRecord(qvsim::EntityKind::Text));
            EntityName name = {0, 0};
            qvsim::entityNameOf(qvsim::objectIdOf(*r), name);
            names.push_back({name[0], name[1]});
        }
        return names;
    }
};

TEST_F(SelectionWalkDrawings, EveryMemberIsNamedAsAddedWhateverDrawingItIsOf)
{
    const auto first = texts(40);
    QvApDocument* other = newDocument();
    const auto second = texts(40);
    // Runs of one drawing and of the other, then one of each in turn, and the ends of
    // each drawing's table.
    std::vector<std::vector<std::int64_t>> order;
    for (int i = 0; i < 10; ++i)
        order.push_back(first[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 10; ++i)
        order.push_back(second[static_cast<std::size_t>(i)]);
    for (std::size_t i = 10; i < 40; ++i) {
        order.push_back(first[i]);
        order.push_back(second[i]);
    }
    SelectionSet set = {0, 0};
    ASSERT_EQ(qvedSSAdd(nullptr, nullptr, set), ResultNormal);
    for (const auto& n : order) {
        const EntityName name = {n[0], n[1]};
        ASSERT_EQ(qvedSSAdd(name, set, set), ResultNormal);
    }
    std::int32_t length = 0;
    ASSERT_EQ(qvedSSLength(set, &length), ResultNormal);
    ASSERT_EQ(length, static_cast<std::int32_t>(order.size()));
    // Some records erased, and the second drawing closed half-way through the walk: its
    // names stay in the set, naming nothing.
    db().setErased(*qvsim::resolveEntityName(second[5].data()), true);
    for (int round = 0; round < 2; ++round) {
        for (std::int32_t i = 0; i < length; ++i) {
            if (round == 0 && i == length / 2)
                closeDocument(other);
            EntityName name = {0, 0};
            ASSERT_EQ(qvedSSName(set, i, name), ResultNormal) << "member " << i;
            const auto& want = order[static_cast<std::size_t>(i)];
            EXPECT_EQ(name[0], want[0]) << "member " << i;
            EXPECT_EQ(name[1], want[1]) << "member " << i;
        }
        EntityName past = {0, 0};
        EXPECT_EQ(qvedSSName(set, length, past), ResultError);
    }
    EXPECT_EQ(qvedSSFree(set), ResultNormal);
    expectNothingHeld();
}

}  // namespace
