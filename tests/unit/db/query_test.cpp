// The database's questions for selection, picks and pictures: drawing order, lookups,
// kinds, flags, nesting and world outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/query.h"
#include "tests/support/host_fixture.h"

namespace {

class Query : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
};

TEST_F(Query, DrawingOrderLookupsAndFlags)
{
    const auto all = qvsim::modelSpaceEntities(db());
    ASSERT_EQ(all.size(), 14u) << "attributes and block entities are not in model space";
    EXPECT_EQ(all.front(), idOf("1A"));
    EXPECT_EQ(qvsim::lastEntity(db()), idOf("60"));
    db().setErased(*db().findByHandle(0x60), true);
    EXPECT_EQ(qvsim::lastEntity(db()), idOf("54"));
    EXPECT_EQ(qvsim::modelSpaceEntities(db()).size(), 13u);
    EXPECT_TRUE(qvsim::findEntityByHandle(db(), L"60").isNull()) << "erased";
    EXPECT_TRUE(qvsim::findEntityByHandle(db(), L"zz").isNull());
    EXPECT_EQ(qvsim::findEntityByHandle(db(), L"1a"), idOf("1A")) << "hex digits in either case";

    EXPECT_STREQ(qvsim::entityKindName(idOf("51")), L"ATTRIB");
    EXPECT_STREQ(qvsim::entityKindName(QvDbObjectId()), L"");
    EXPECT_EQ(qvsim::entityLayer(idOf("1E")), L"LOCKED");
    EXPECT_TRUE(qvsim::isOnLockedLayer(idOf("1E")));
    EXPECT_FALSE(qvsim::isOnLockedLayer(idOf("1A")));
    EXPECT_TRUE(qvsim::hasAttributesFlag(idOf("50")));
    EXPECT_FALSE(qvsim::hasAttributesFlag(idOf("54")));
    EXPECT_FALSE(qvsim::hasAttributesFlag(idOf("1A")));

    EXPECT_EQ(qvsim::blockEntities(idOf("53")), (std::vector<QvDbObjectId>{idOf("110"), idOf("111")}));
    EXPECT_EQ(qvsim::attributesOf(idOf("50")), (std::vector<QvDbObjectId>{idOf("51"), idOf("52")}));
}

// The selection names a record of the table by its place there, without reading its
// identity: that must be the id the record itself gives, for every kind and owner.
TEST_F(Query, ARecordOfTheTableIsNamedByItsPlace)
{
    std::size_t seen = 0;
    for (std::uint32_t i = 0; i < db().objectSlots(); ++i) {
        const QvDbImpObject* r = db().object(i);
        if (!r)
            continue;
        ++seen;
        EXPECT_EQ(r->id.db, &db()) << "slot " << i;
        EXPECT_EQ(qvsim::objectIdAt(db(), i), qvsim::objectIdOf(*r)) << "slot " << i;
        EXPECT_EQ(qvsim::resolveObjectId(qvsim::objectIdAt(db(), i)), r) << "slot " << i;
    }
    EXPECT_GT(seen, 14u) << "attributes and block entities are in the table too";
}

TEST_F(Query, WorldOutlinesOfEveryKind)
{
    const qvsim::Outline line = qvsim::worldOutline(idOf("60"));
    ASSERT_EQ(line.pieces.size(), 1u);
    EXPECT_FALSE(line.pieces[0].closed);
    EXPECT_EQ(line.pieces[0].points[1], QvGePoint3d(100, -10, 0));

    const qvsim::Outline text = qvsim::worldOutline(idOf("1A"));
    ASSERT_EQ(text.pieces.size(), 1u);
    ASSERT_EQ(text.pieces[0].points.size(), 4u);
    EXPECT_GE(text.pieces[0].points[3].y - text.pieces[0].points[0].y, 2.5) << "\"Hello\" reaches above cap height";
    EXPECT_GT(text.pieces[0].points[1].x, 10.0);

    // A block reference: its block's line and attribute definition through its
    // transform, then its two attributes where they are.
    const qvsim::Outline insert = qvsim::worldOutline(idOf("50"));
    ASSERT_EQ(insert.pieces.size(), 4u);
    const QvGePoint3d end = insert.pieces[0].points[1];
    EXPECT_NEAR(end.x, 200 + 40 * std::cos(0.5), 1e-9);
    EXPECT_NEAR(end.y, 40 * std::sin(0.5), 1e-9);

    // Nested: NEST holds TAG (a line and a definition) and a text.
    EXPECT_EQ(qvsim::worldOutline(idOf("53")).pieces.size(), 3u);
    EXPECT_EQ(qvsim::worldOutline(idOf("30")).pieces.size(), 1u);
    EXPECT_EQ(qvsim::worldOutline(idOf("40")).pieces.size(), 1u);
    expectNothingHeld();
}

}  // namespace
