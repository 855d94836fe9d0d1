// Drawings saved and loaded again are equal: every field, numbers to the last bit,
// unknown fields included; a drawing changed through the host interface survives too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "hostsim/db/database.h"
#include "hostsim/db/query.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

// Runs drawings through save, load and save again, comparing the two texts or single fields opened
// by handle. The helpers saved and loaded carry this cycle, working on strings in memory, so no
// drawing file is written. An entity changed in the source database must be closed before the
// save, and one opened in a reloaded database before that database goes out of scope.
class RoundTrip : public qvtest::HostFixture {};

std::string saved(const qvsim::Database& db)
{
    std::string text, error;
    EXPECT_TRUE(qvsim::saveDrawingString(db, text, error)) << error;
    return text;
}

// The caller owns the result and checks it for null before use, because EXPECT_TRUE records a
// failed load but does not stop the test.
std::unique_ptr<qvsim::Database> loaded(const std::string& text)
{
    std::unique_ptr<qvsim::Database> db;
    std::string error;
    EXPECT_TRUE(qvsim::loadDrawingString(text, db, error)) << error;
    return db;
}

TEST_F(RoundTrip, EveryKindSavesAndLoadsBackEqual)
{
    qvsim::Database& original = loadFixture("db_every_kind.json");
    const std::string first = saved(original);
    auto again = loaded(first);
    ASSERT_TRUE(again);
    // Equal texts show only that a second cycle adds no change. Something lost in the first save
    // would be missing from both, hence the checks against the original and against fixed values
    // below.
    EXPECT_EQ(saved(*again), first);

    // Unknown fields at every level come back.
    for (const char* kept : {"\"comment\"", "\"kept\"", "\"plotStyle\"", "\"color\""})
        EXPECT_NE(first.find(kept), std::string::npos) << kept;
    // Every entity is still there, in drawing order.
    EXPECT_EQ(qvsim::modelSpaceEntities(*again).size(), qvsim::modelSpaceEntities(original).size());
    EXPECT_EQ(again->blocks().size(), 2u);
    // std::get throws if the variant holds another type, so these two lines also check that a real
    // stays a double and an integer stays an integer.
    EXPECT_EQ(std::get<double>(again->sysvars.at(L"textsize")), 2.5);
    EXPECT_EQ(std::get<std::int64_t>(again->sysvars.at(L"LUPREC")), 4);
    EXPECT_EQ(again->annotationScale().drawing, 50.0);
}

TEST_F(RoundTrip, NumbersReadBackAsTheSameDouble)
{
    qvsim::Database& db = loadFixture("db_every_kind.json");
    // The extremes of double: the smallest subnormal, the largest finite value, negative zero, the
    // smallest normal value, and fractions such as 0.30000000000000004 that need 17 digits to read
    // back exactly.
    const double awkward[] = {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -0.0, 123456789.123456789,
                              2.2250738585072014e-308, 0.30000000000000004};
    QvDbText* text = nullptr;
    int i = 0;
    for (double v : awkward) {
        ASSERT_EQ(qvdbOpenObject(text, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
        text->setPosition(QvGePoint3d(v, -v, v * 0.5));
        text->setRotation(v);
        text->close();
        auto back = loaded(saved(db));
        ASSERT_TRUE(back);
        // The handle survives the save while the database is a new one, so the entity is looked up
        // in back and not through idOf. The pointer is reused, which is why the source text was
        // closed first.
        ASSERT_EQ(qvdbOpenObject(text, qvsim::findEntityByHandle(*back, L"1A"), QvDb::kForRead), Qvhx::eOk);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so a lost minus sign would show only here.
        EXPECT_EQ(std::signbit(text->position().x), std::signbit(v)) << i;
        EXPECT_EQ(text->position().x, v) << i;
        EXPECT_EQ(text->position().y, -v) << i;
        // Both sides compute the same product, so rounding cannot upset it: half of 5e-324 is 0,
        // and 0 is what must come back.
        EXPECT_EQ(text->position().z, v * 0.5) << i;
        EXPECT_EQ(text->rotation(), v) << i;
        text->close();
        ++i;
    }
    expectNothingHeld();
}

TEST_F(RoundTrip, ChangesMadeThroughTheInterfaceSurvive)
{
    qvsim::Database& db = loadFixture("db_every_kind.json");
    QvDbMText* mtext = nullptr;
    ASSERT_EQ(qvdbOpenObject(mtext, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    mtext->setAttachment(QvDbMText::kBottomRight);
    mtext->setContents(L"Changed \u00e9\u4e2d\U0001F600");
    // Scaling by 2 doubles sizes as well as moving the text, so the 6.0 and 80.0 expected after
    // the reload stand for a height of 3 and a width of 40 before it.
    mtext->transformBy(QvGeMatrix3d::scaling(2.0, QvGePoint3d(100, 100, 0)));
    mtext->close();
    QvDbObject* attrib = nullptr;
    ASSERT_EQ(qvdbOpenObject(attrib, idOf("51"), QvDb::kForWrite), Qvhx::eOk);
    auto* pe = static_cast<QvDbAnnotativeObjectPE*>(attrib->queryX(QvDbAnnotativeObjectPE::desc()));
    pe->setAnnotative(attrib, true);
    attrib->close();

    const std::string text = saved(db);
    auto back = loaded(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(saved(*back), text);
    ASSERT_EQ(qvdbOpenObject(mtext, qvsim::findEntityByHandle(*back, L"30"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(mtext->attachment(), QvDbMText::kBottomRight);
    EXPECT_STREQ(mtext->contents(), L"Changed \u00e9\u4e2d\U0001F600");
    EXPECT_DOUBLE_EQ(mtext->textHeight(), 6.0);
    EXPECT_DOUBLE_EQ(mtext->width(), 80.0);
    mtext->close();
    ASSERT_EQ(qvdbOpenObject(attrib, qvsim::findEntityByHandle(*back, L"51"), QvDb::kForRead), Qvhx::eOk);
    // The extension is queried again from the reloaded attribute, so the answer comes from what
    // was saved and not from the object changed above.
    pe = static_cast<QvDbAnnotativeObjectPE*>(attrib->queryX(QvDbAnnotativeObjectPE::desc()));
    EXPECT_TRUE(pe->annotative(attrib));
    attrib->close();
    expectNothingHeld();
}

TEST_F(RoundTrip, EmptyDrawingAndErasedEntities)
{
    auto empty = qvsim::makeEmptyDatabase();
    auto back = loaded(saved(*empty));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->findLayer(L"0"), 0);
    EXPECT_EQ(back->findStyle(L"Standard"), 0);

    qvsim::Database& db = loadFixture("db_every_kind.json");
    // The id is taken before the erase, so the last check can ask the same id whether its entity
    // is now marked erased. Handles are hexadecimal: "60" here is 0x60 on the next line.
    const QvDbObjectId id = idOf("60");
    db.setErased(*db.findByHandle(0x60), true);
    auto without = loaded(saved(db));
    ASSERT_TRUE(without);
    EXPECT_TRUE(qvsim::findEntityByHandle(*without, L"60").isNull()) << "erased entities are not saved";
    EXPECT_TRUE(id.isErased());
}

}  // namespace
