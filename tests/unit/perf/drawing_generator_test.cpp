// The benchmark drawings: they load, hold every kind and justification they promise,
// and are the same each time.
#include <gtest/gtest.h>

#include <set>

#include "bench/drawing_generator.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"

namespace {

// Generates a drawing of 400 texts, loads it from its string and tallies what the loaded database
// holds against the counts the generator reported. One walk over model space feeds every tally:
// the switch picks out what is particular to a kind, and the count lambda adds what all text kinds
// share. Attributes are reached through the block reference that owns them.
TEST(BenchmarkDrawings, LoadWithEveryPromisedKind)
{
    qvbench::DrawingCounts counts;
    const std::string json = qvbench::generateDrawing(400, &counts);
    EXPECT_EQ(json, qvbench::generateDrawing(400)) << "the same count gives the same file";
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    ASSERT_TRUE(qvsim::loadDrawingString(json, db, error)) << error;

    std::size_t texts = 0, locked = 0, annotative = 0, inserts = 0, rtexts = 0, mtexts = 0, attdefs = 0,
                attribs = 0;
    std::set<std::pair<int, int>> justifications;
    std::set<int> attachments;
    std::set<double> rotations;
    // A record whose layer is not found counts as unlocked, since the null test comes before the
    // locked flag is read.
    auto count = [&](const QvDbImpObject& r) {
        ++texts;
        const qvsim::Layer* layer = db->layerOf(r.layer);
        locked += layer && layer->locked ? 1 : 0;
        annotative += r.annotative ? 1 : 0;
    };
    for (std::uint32_t index : db->modelSpace()) {
        const QvDbImpObject& r = *db->object(index);
        switch (r.kind) {
        case qvsim::EntityKind::Text: {
            const auto& t = qvsim::asTextRecord(r);
            justifications.insert({t.horzMode, t.vertMode});
            rotations.insert(t.rotation);
            count(r);
            break;
        }
        case qvsim::EntityKind::AttributeDefinition: ++attdefs; count(r); break;
        case qvsim::EntityKind::MText:
            ++mtexts;
            attachments.insert(qvsim::asMTextRecord(r).attachment);
            count(r);
            break;
        case qvsim::EntityKind::RText: ++rtexts; count(r); break;
        case qvsim::EntityKind::BlockReference:
            ++inserts;
            // The reference itself is no text, so one with two attributes adds 1 to inserts and 2
            // to both attribs and texts.
            for (std::uint32_t a : qvsim::asInsertRecord(r).attributes) {
                ++attribs;
                count(*db->object(a));
            }
            break;
        default: break;
        }
    }
    EXPECT_EQ(texts, 400u);
    EXPECT_EQ(texts, counts.texts);
    EXPECT_EQ(locked, counts.onLockedLayer);
    EXPECT_EQ(annotative, counts.annotative);
    EXPECT_GT(locked, 0u);
    EXPECT_GT(annotative, 0u);
    // Sets drop repeats, so these sizes are numbers of different values, however many texts share
    // one.
    EXPECT_EQ(justifications.size(), 15u);
    EXPECT_EQ(attachments.size(), 9u);
    EXPECT_GE(rotations.size(), 4u);
    EXPECT_EQ(inserts, counts.inserts);
    EXPECT_GT(attribs, 0u);
    EXPECT_GT(attdefs, 0u);
    EXPECT_EQ(mtexts, counts.mtexts);
    EXPECT_EQ(rtexts, counts.rtexts);
}

}  // namespace
