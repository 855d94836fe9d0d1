// Each entity kind's members and its DXF list, as the module reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "tests/support/host_fixture.h"

namespace {

// Loads a drawing with many kinds of entity and checks each through two views of the same record:
// the typed accessors of an object from qvdbOpenObject, and the resbuf list from qvdbEntGet, which
// EntityList wraps. Entities are found by handle through idOf(). Changes made under a write open
// are closed first and then read back through a new open or a new list. expectNothingHeld() checks
// for leftovers, so objects must be closed, exploded parts deleted and EntityList scopes ended
// before it is called.
const double kPi = std::acos(-1.0);

// The drawing is loaded again for each test, so one test may erase an attribute or move a line to
// a locked layer without disturbing the next.
class EntityKinds : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
};

// An entity's DXF list, released at the end of the scope.
struct EntityList {
    // When the id gives no entity name, head stays null and the accessors below answer with their
    // missing values, so a test that depends on the list checks head first.
    explicit EntityList(QvDbObjectId id)
    {
        EntityName name = {0, 0};
        if (qvdbGetXelName(name, id) == Qvhx::eOk)
            head = qvdbEntGet(name);
    }
    ~EntityList() { qvutRelRb(head); }
    // Finds the first node with the code. The node still belongs to the list and must not be used
    // after the EntityList is gone.
    const resbuf* group(short code) const
    {
        for (const resbuf* n = head; n; n = n->rbnext)
            if (n->restype == code)
                return n;
        return nullptr;
    }
    // An absent group and a null string both read as "<missing>". Use it for string groups only,
    // since resval is a union and nothing here checks the member.
    std::wstring text(short code) const
    {
        const resbuf* n = group(code);
        return n && n->resval.rstring ? n->resval.rstring : L"<missing>";
    }
    // A missing group gives NAN, which fails EXPECT_DOUBLE_EQ and EXPECT_NEAR against any value,
    // so an absent group cannot pass unnoticed.
    double real(short code) const { return group(code) ? group(code)->resval.rreal : NAN; }
    // -999 marks a missing group; the values expected in these tests run from 0 to 3.
    int integer(short code) const { return group(code) ? group(code)->resval.rint : -999; }
    QvGePoint3d point(short code) const
    {
        const resbuf* n = group(code);
        return n ? QvGePoint3d(n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2])
                 : QvGePoint3d(NAN, NAN, NAN);
    }
    // Owned by this struct and released by its destructor, so hand an EntityList on by reference
    // and do not copy it.
    resbuf* head = nullptr;
};

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(EntityKinds, EveryListStartsWithNameTypeHandleLayer)
{
    const struct {
        const char* handle;
        const wchar_t* type;
        const wchar_t* layer;
    } kinds[] = {{"1A", L"TEXT", L"NOTES"},  {"20", L"ATTDEF", L"0"}, {"51", L"ATTRIB", L"0"},
                 {"30", L"MTEXT", L"NOTES"}, {"40", L"RTEXT", L"NOTES"}, {"50", L"INSERT", L"0"},
                 {"60", L"LINE", L"0"},      {"111", L"TEXT", L"0"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.handle);
        const QvDbObjectId id = idOf(k.handle);
        EntityList list(id);
        ASSERT_NE(list.head, nullptr);
        // The first node carries the entity name. Turning it back into an object id shows that it
        // refers to the very record the list was asked for.
        EXPECT_EQ(list.head->restype, -1);
        QvDbObjectId back;
        ASSERT_EQ(qvdbGetObjectId(back, list.head->resval.rlname), Qvhx::eOk);
        EXPECT_EQ(back, id);
        EXPECT_EQ(list.text(0), k.type);
        // Handles are plain ASCII, so widening them character by character is enough.
        EXPECT_EQ(list.text(5), std::wstring(k.handle, k.handle + std::strlen(k.handle)));
        EXPECT_EQ(list.text(8), k.layer);
        // The list is still alive here, so its nodes are counted: the four common groups plus at
        // least one of the kind's own.
        EXPECT_GT(qvsim::accounting().resbufNodes, 4);
    }
    expectNothingHeld();
    // A name of {0, 0} refers to no entity, and the answer is a null list.
    EntityName nothing = {0, 0};
    EXPECT_EQ(qvdbEntGet(nothing), nullptr);
}

// Each kind's list holds its groups in the order entity_list.h gives, and nothing more:
// the list is made at its full length before it is written.
TEST_F(EntityKinds, EachListHoldsItsGroupsInOrder)
{
    const std::vector<short> common = {-1, 0, 5, 8};
    // ATTRIB (51) and ATTDEF (20) repeat the twelve groups of TEXT and append their own: 2 for the
    // tag, and for the definition also 3 for the prompt.
    const struct {
        const char* handle;
        std::vector<short> groups;
    } kinds[] = {
        {"1A", {10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210}},
        {"51", {10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210, 2}},
        {"20", {10, 11, 40, 41, 50, 51, 7, 1, 71, 72, 73, 210, 2, 3}},
        {"30", {10, 40, 41, 71, 1, 7, 11, 50, 44, 210}},
        {"40", {10, 40, 50, 1, 7, 210}},
        {"50", {2, 10, 41, 42, 43, 50, 66, 210}},
        {"60", {10, 11, 210}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.handle);
        EntityList list(idOf(k.handle));
        std::vector<short> have;
        for (const resbuf* n = list.head; n; n = n->rbnext)
            have.push_back(n->restype);
        std::vector<short> want = common;
        want.insert(want.end(), k.groups.begin(), k.groups.end());
        // Comparing whole vectors catches a missing group, an extra one and a wrong order at once.
        EXPECT_EQ(have, want);
    }
    expectNothingHeld();
}

TEST_F(EntityKinds, SingleLineText)
{
    QvDbText* t = nullptr;
    ASSERT_EQ(qvdbOpenObject(t, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_TRUE(t->isKindOf(QvDbText::desc()));
    // The kinds form a hierarchy: an attribute definition is also a text, as a later test shows,
    // but a plain text is not an attribute definition.
    EXPECT_FALSE(t->isKindOf(QvDbAttributeDefinition::desc()));
    expectNear(t->position(), {10, 20, 0});
    EXPECT_DOUBLE_EQ(t->height(), 2.5);
    EXPECT_DOUBLE_EQ(t->widthFactor(), 1.0);
    EXPECT_STREQ(t->textString(), L"Hello");
    EXPECT_STREQ(t->textStyleName(), L"Standard");
    EXPECT_STREQ(t->layer(), L"NOTES");
    EXPECT_STREQ(t->handle(), L"1A");
    EXPECT_TRUE(t->isDefaultAlignment());
    EXPECT_EQ(t->horizontalMode(), QvDb::kTextLeft);
    EXPECT_FALSE(t->isMirroredInX());
    t->close();

    EntityList list(idOf("1A"));
    expectNear(list.point(10), {10, 20, 0});
    EXPECT_DOUBLE_EQ(list.real(40), 2.5);
    EXPECT_DOUBLE_EQ(list.real(41), 1.0);
    EXPECT_DOUBLE_EQ(list.real(50), 0.0);
    EXPECT_DOUBLE_EQ(list.real(51), 0.0);
    EXPECT_EQ(list.text(1), L"Hello");
    EXPECT_EQ(list.text(7), L"Standard");
    EXPECT_EQ(list.integer(71), 0);
    EXPECT_EQ(list.integer(72), 0);
    EXPECT_EQ(list.integer(73), 0);
    expectNear(list.point(210), {0, 0, 1});
}

TEST_F(EntityKinds, TextPointsAreListedInTheTextsOwnSystem)
{
    // Normal (0,0,-1): the arbitrary axes are x = (-1,0,0), y = (0,1,0).
    QvDbText* t = nullptr;
    ASSERT_EQ(qvdbOpenObject(t, idOf("1F"), QvDb::kForWrite), Qvhx::eOk);
    // The accessor answers in world coordinates, unlike the list below.
    expectNear(t->alignmentPoint(), {-40, 10, 0});
    t->mirrorInX(true);
    t->close();
    EntityList list(idOf("1F"));
    // The world point (-40, 10, 0) is projected on the text's axes: -40 * -1 = 40 along x and 10
    // along y.
    expectNear(list.point(11), {40, 10, 0});
    expectNear(list.point(210), {0, 0, -1});
    // mirrorInX(true) appears as 2 in group 71. Groups 72 and 73 hold the horizontal and vertical
    // mode, here right (2) and top (3).
    EXPECT_EQ(list.integer(71), 2);
    EXPECT_EQ(list.integer(72), 2);
    EXPECT_EQ(list.integer(73), 3);
}

TEST_F(EntityKinds, AttributeDefinitionsAndAttributes)
{
    QvDbAttributeDefinition* def = nullptr;
    ASSERT_EQ(qvdbOpenObject(def, idOf("20"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_TRUE(def->isKindOf(QvDbText::desc()));
    EXPECT_STREQ(def->tag(), L"LOOSE");
    EXPECT_STREQ(def->prompt(), L"Loose value");
    def->close();
    EntityList defList(idOf("20"));
    EXPECT_EQ(defList.text(2), L"LOOSE");
    EXPECT_EQ(defList.text(3), L"Loose value");

    QvDbAttribute* att = nullptr;
    ASSERT_EQ(qvdbOpenObject(att, idOf("51"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_STREQ(att->tag(), L"NUM");
    // An attribute is owned by the INSERT that carries it.
    EXPECT_EQ(att->ownerId(), idOf("50"));
    EXPECT_STREQ(att->textString(), L"42");
    att->close();
    EntityList attList(idOf("51"));
    EXPECT_EQ(attList.text(2), L"NUM");
    EXPECT_EQ(attList.group(3), nullptr) << "attributes have no prompt";
}

TEST_F(EntityKinds, ParagraphText)
{
    QvDbMText* m = nullptr;
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    expectNear(m->location(), {100, 100, 0});
    // expectNear takes points, so the direction is added to the origin first. It has unit length,
    // as 0.64 + 0.36 = 1, and its angle is the rotation checked next.
    expectNear(QvGePoint3d::kOrigin + m->direction(), {0.8, 0.6, 0});
    EXPECT_NEAR(m->rotation(), std::atan2(0.6, 0.8), 1e-12);
    EXPECT_EQ(m->attachment(), QvDbMText::kMiddleCenter);
    EXPECT_DOUBLE_EQ(m->width(), 40.0);
    EXPECT_DOUBLE_EQ(m->textHeight(), 3.0);
    EXPECT_GT(m->actualWidth(), 0.0);
    EXPECT_LE(m->actualWidth(), 40.0 + 1e-9) << "wrapped within its defined width";
    EXPECT_GT(m->actualHeight(), 3.0) << "two lines";

    // The frame: top-left, top-right, bottom-left, bottom-right; attachment 5 puts the
    // location at its centre.
    QvArray<QvGePoint3d> frame;
    m->getBoundingPoints(frame);
    ASSERT_EQ(frame.length(), 4);
    // Corners 0 and 3 are diagonally opposite, so their midpoint is the centre of the box however
    // it is turned.
    const QvGePoint3d centre((frame[0].x + frame[3].x) / 2, (frame[0].y + frame[3].y) / 2, 0);
    expectNear(centre, {100, 100, 0});
    // The top edge spans the defined width of 40, not the narrower width the text may really take,
    // while the side edge follows the actual height.
    EXPECT_NEAR(frame[0].distanceTo(frame[1]), 40.0, 1e-9);
    EXPECT_NEAR(frame[0].distanceTo(frame[2]), m->actualHeight(), 1e-9);

    // The attachment moves the box around the location, which stays.
    EXPECT_EQ(m->setAttachment(QvDbMText::kTopLeft), Qvhx::eOk);
    // The attachment points run from 1 to 9. The refused 10 must not disturb the top-left just
    // set, which group 71 confirms below with 1.
    EXPECT_EQ(m->setAttachment(static_cast<QvDbMText::AttachmentPoint>(10)), Qvhx::eInvalidInput);
    m->close();
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForRead), Qvhx::eOk);
    expectNear(m->location(), {100, 100, 0});
    QvArray<QvGePoint3d> moved;
    m->getBoundingPoints(moved);
    // With top-left attachment the first corner of the frame falls on the location itself.
    expectNear(moved[0], {100, 100, 0});
    m->close();

    EntityList list(idOf("30"));
    expectNear(list.point(10), {100, 100, 0});
    EXPECT_DOUBLE_EQ(list.real(40), 3.0);
    EXPECT_DOUBLE_EQ(list.real(41), 40.0);
    EXPECT_EQ(list.integer(71), 1);
    // The string holds the two characters \P, the paragraph break of MTEXT, not a line feed.
    EXPECT_EQ(list.text(1), L"First line\\PSecond line");
    EXPECT_NEAR(list.real(50), std::atan2(0.6, 0.8), 1e-12);
    EXPECT_DOUBLE_EQ(list.real(44), 1.0);
    expectNear(list.point(11), {0.8, 0.6, 0});
}

TEST_F(EntityKinds, RTextIsAnEntityNamedRTextThatExplodesIntoOneMText)
{
    QvDbEntity* r = nullptr;
    ASSERT_EQ(qvdbOpenObject(r, idOf("40"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_STREQ(r->isA()->name(), L"RTEXT");
    EXPECT_TRUE(r->isKindOf(QvDbEntity::desc()));
    EXPECT_FALSE(r->isKindOf(QvDbText::desc()));
    EXPECT_FALSE(r->isKindOf(QvDbMText::desc()));
    QvArray<QvDbEntity*> parts;
    ASSERT_EQ(r->explode(parts), Qvhx::eOk);
    // The source is closed before the parts are examined; they are separate objects and do not
    // need it open.
    r->close();
    ASSERT_EQ(parts.length(), 1);
    EXPECT_EQ(qvsim::accounting().explodedObjects, 1);
    ASSERT_TRUE(parts[0]->isKindOf(QvDbMText::desc()));
    auto* m = static_cast<QvDbMText*>(parts[0]);
    // A part made by explode() is not in the drawing: it has no id, close() refuses it, and the
    // caller must delete it.
    EXPECT_TRUE(m->objectId().isNull());
    EXPECT_EQ(m->attachment(), QvDbMText::kTopLeft);
    expectNear(m->location(), {150, 10, 0});
    EXPECT_DOUBLE_EQ(m->textHeight(), 2.0);
    EXPECT_NEAR(m->rotation(), 0.25, 1e-12);
    EXPECT_STREQ(m->contents(), L"$(getvar, \"dwgname\")");
    EXPECT_STREQ(m->layer(), L"NOTES");
    EXPECT_GT(m->actualWidth(), 0.0);
    EXPECT_EQ(m->close(), Qvhx::eNotInDatabase);
    delete parts[0];

    {
        // The enclosing braces release this list before expectNothingHeld() looks for leftovers.
        EntityList list(idOf("40"));
        EXPECT_EQ(list.text(0), L"RTEXT");
        expectNear(list.point(10), {150, 10, 0});
        EXPECT_DOUBLE_EQ(list.real(40), 2.0);
        EXPECT_DOUBLE_EQ(list.real(50), 0.25);
        EXPECT_EQ(list.text(7), L"Standard");
    }
    expectNothingHeld();

    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    QvArray<QvDbEntity*> none;
    // A plain text cannot be exploded; the refusal leaves the array empty, so there is nothing to
    // delete.
    EXPECT_EQ(text->explode(none), Qvhx::eNotApplicable);
    EXPECT_EQ(none.length(), 0);
    text->close();
}

TEST_F(EntityKinds, BlockReferencesWithAttributesAndNesting)
{
    QvDbBlockReference* b = nullptr;
    ASSERT_EQ(qvdbOpenObject(b, idOf("50"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_STREQ(b->blockName(), L"TAG");
    expectNear(QvGePoint3d::kOrigin + b->scaleFactors(), {2, 2, 2});
    EXPECT_DOUBLE_EQ(b->rotation(), 0.5);
    // Block coordinates to world: base at the position, scaled and turned.
    QvGePoint3d end(20, 0, 0);
    end.transformBy(b->blockTransform());
    // The x of 20 is scaled by 2 to 40, turned by 0.5 radians and moved to the insertion point
    // (200, 0).
    expectNear(end, {200 + 40 * std::cos(0.5), 40 * std::sin(0.5), 0});

    // The caller owns the iterator and has to delete it; until then it is counted as held.
    QvDbObjectIterator* it = b->attributeIterator();
    b->close();  // the iterator outlives the open, as the module uses it
    EXPECT_EQ(qvsim::accounting().iterators, 1);
    std::vector<QvDbObjectId> seen;
    for (it->start(); !it->done(); it->step())
        seen.push_back(it->objectId());
    EXPECT_EQ(seen, (std::vector<QvDbObjectId>{idOf("51"), idOf("52")}));
    // Once the walk is done there is no current attribute, so the id is null.
    EXPECT_TRUE(it->objectId().isNull());
    // Erased attributes are passed over; backwards from the end works too.
    db().setErased(*qvsim::resolveObjectId(idOf("52")), true);
    // Starting from the end would land on 52, but that one is now erased, so 51 comes first. One
    // more step back passes the front and ends the walk.
    it->start(true);
    EXPECT_EQ(it->objectId(), idOf("51"));
    it->step(true);
    EXPECT_TRUE(it->done());
    delete it;
    EXPECT_EQ(qvsim::accounting().iterators, 0);

    // Each temporary EntityList is released at the end of its statement. Group 66 is 1 when
    // attributes follow: 50 still has 51 left, and 54 has none.
    EXPECT_EQ(EntityList(idOf("50")).integer(66), 1);
    EXPECT_EQ(EntityList(idOf("54")).integer(66), 0);
    {
        EntityList list(idOf("50"));
        EXPECT_EQ(list.text(2), L"TAG");
        EXPECT_DOUBLE_EQ(list.real(41), 2.0);
        EXPECT_DOUBLE_EQ(list.real(43), 2.0);
        EXPECT_DOUBLE_EQ(list.real(50), 0.5);
    }

    // An INSERT inside a block definition opens like any other entity.
    QvDbBlockReference* inner = nullptr;
    ASSERT_EQ(qvdbOpenObject(inner, idOf("110"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_STREQ(inner->blockName(), L"TAG");
    inner->close();
    QvArray<QvDbEntity*> parts;
    ASSERT_EQ(qvdbOpenObject(b, idOf("53"), QvDb::kForRead), Qvhx::eOk);
    ASSERT_EQ(b->explode(parts), Qvhx::eOk);
    b->close();
    ASSERT_EQ(parts.length(), 2);
    // Explode goes one level deep: the nested INSERT comes out as a block reference, not as its
    // contents.
    EXPECT_TRUE(parts[0]->isKindOf(QvDbBlockReference::desc()));
    // The cast relies on the order of the parts, the nested INSERT first and the text second.
    auto* text = static_cast<QvDbText*>(parts[1]);
    expectNear(text->position(), {300, 10, 0});  // block base (5,5) placed at (300,0)
    for (int i = 0; i < parts.length(); ++i)
        delete parts[i];
    expectNothingHeld();
}

TEST_F(EntityKinds, LinesLayersAndTheAnnotativeProperty)
{
    QvDbLine* line = nullptr;
    ASSERT_EQ(qvdbOpenObject(line, idOf("60"), QvDb::kForWrite), Qvhx::eOk);
    expectNear(line->startPoint(), {0, -10, 0});
    expectNear(line->endPoint(), {100, -10, 0});
    // The layer is found in any letter case, and the entity then reports the name as the drawing
    // spells it.
    EXPECT_EQ(line->setLayer(L"locked"), Qvhx::eOk);
    EXPECT_STREQ(line->layer(), L"LOCKED");
    line->close();
    // The lock is checked when an entity is opened for writing. The open above succeeded because
    // the line was still on layer 0, and it could be closed normally after the move.
    EXPECT_EQ(qvdbOpenObject(line, idOf("60"), QvDb::kForWrite), Qvhx::eOnLockedLayer);
    {
        // A locked layer stops writing only; the list can still be read, as can the read open in
        // the loop below.
        EntityList list(idOf("60"));
        expectNear(list.point(11), {100, -10, 0});
        EXPECT_EQ(list.text(8), L"LOCKED");
    }

    for (const char* handle : {"1A", "20", "51", "30", "31", "40", "50", "60"}) {
        SCOPED_TRACE(handle);
        QvDbObject* obj = nullptr;
        ASSERT_EQ(qvdbOpenObject(obj, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        auto* pe = static_cast<QvDbAnnotativeObjectPE*>(obj->queryX(QvDbAnnotativeObjectPE::desc()));
        ASSERT_NE(pe, nullptr) << "every entity answers the annotative protocol";
        // Among these handles only 31 is annotative, so the answer depends on the entity passed in
        // and not just on its kind: 30 and 31 need not agree.
        EXPECT_EQ(pe->annotative(obj), std::string(handle) == "31");
        obj->close();
    }
    QvDbObject* mtext = nullptr;
    ASSERT_EQ(qvdbOpenObject(mtext, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    // The entity is passed again with each call to the protocol object, which the test uses only
    // while the entity is open and does not delete.
    auto* pe = static_cast<QvDbAnnotativeObjectPE*>(mtext->queryX(QvDbAnnotativeObjectPE::desc()));
    EXPECT_EQ(pe->setAnnotative(mtext, true), Qvhx::eOk);
    EXPECT_TRUE(pe->annotative(mtext));
    mtext->close();
    expectNothingHeld();
}

TEST_F(EntityKinds, ADatabaseObjectDeletedByAModuleWarnsAndEndsItsOpen)
{
    // Capturing has to start before the delete, which is what writes the warning.
    captureConsole();
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    // Deleting the object ends the open but leaves the record in the drawing. The pointer is dead
    // from here until the next qvdbOpenObject sets it.
    delete obj;
    EXPECT_NE(takeConsole().find(L"handle 1A belongs to the drawing"), std::wstring::npos);
    expectNothingHeld();
    ASSERT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForWrite), Qvhx::eOk) << "the record is still there";
    obj->close();
}

}  // namespace
