// The open rules: readers, one writer, erased objects, locked layers, class checks,
// ids of closed drawings; each refusal with its own status.
#include <gtest/gtest.h>

#include "hostsim/base/accounting.h"
#include "hostsim/docs/documents.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "tests/support/host_fixture.h"

namespace {

// Each test starts on a freshly loaded drawing and opens its objects through ids looked up by
// handle. The open calls answer with a status and an object pointer, and every successful open
// must be paired with a close. The host's accounting counts what is still held, so most tests end
// by checking that it is back to nothing. One table covers the single-open rules, and the
// remaining tests cover what needs a sequence: closing a drawing, filling up the readers, changing
// values and converting entity names.
class OpenRules : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    // Sets the flag directly in the database without opening the object, so the case that follows
    // meets an erased object nobody holds. The handle must exist in the loaded drawing, because
    // the resolved record is dereferenced at once.
    void erase(const char* handle) { db().setErased(*qvsim::resolveObjectId(idOf(handle)), true); }
};

// The state the object is put into before the open under test.
enum class Already { Nothing, OpenForRead, OpenForWrite, Erased };

struct OpenCase {
    const char* what;
    const char* handle;
    Already already;
    QvDb::OpenMode mode;
    bool openErased;
    // A function rather than a class pointer, so that desc() is called when the row runs and not
    // while the static table is being initialised.
    QvRxClass* (*cls)();  // null: the object form
    Qvhx::ErrorStatus expected;
};

QvRxClass* textClass() { return QvDbText::desc(); }
QvRxClass* mtextClass() { return QvDbMText::desc(); }
QvRxClass* entityClass() { return QvDbEntity::desc(); }

// Rows may stand in any order, since the loop undoes each row's state. The class rows show that a
// derived kind passes as its base (ATTRIB as QvDbText), while RTEXT passes as an entity but not as
// QvDbText.
const OpenCase kCases[] = {
    {"read", "1A", Already::Nothing, QvDb::kForRead, false, nullptr, Qvhx::eOk},
    {"write", "1A", Already::Nothing, QvDb::kForWrite, false, nullptr, Qvhx::eOk},
    {"a second reader", "1A", Already::OpenForRead, QvDb::kForRead, false, nullptr, Qvhx::eOk},
    {"read while open for write", "1A", Already::OpenForWrite, QvDb::kForRead, false, nullptr,
     Qvhx::eWasOpenedForWrite},
    {"write while open for read", "1A", Already::OpenForRead, QvDb::kForWrite, false, nullptr,
     Qvhx::eWasOpenedForRead},
    {"write while open for write", "1A", Already::OpenForWrite, QvDb::kForWrite, false, nullptr,
     Qvhx::eWasOpenedForWrite},
    {"read on a locked layer", "1E", Already::Nothing, QvDb::kForRead, false, nullptr, Qvhx::eOk},
    {"write on a locked layer", "1E", Already::Nothing, QvDb::kForWrite, false, nullptr, Qvhx::eOnLockedLayer},
    {"read an erased object", "1A", Already::Erased, QvDb::kForRead, false, nullptr, Qvhx::eWasErased},
    {"write an erased object", "1A", Already::Erased, QvDb::kForWrite, false, nullptr, Qvhx::eWasErased},
    {"read an erased object, asked for", "1A", Already::Erased, QvDb::kForRead, true, nullptr, Qvhx::eOk},
    {"notify mode", "1A", Already::Nothing, QvDb::kForNotify, false, nullptr, Qvhx::eNotImplemented},
    {"TEXT as QvDbText", "1A", Already::Nothing, QvDb::kForRead, false, textClass, Qvhx::eOk},
    {"ATTRIB as QvDbText", "51", Already::Nothing, QvDb::kForRead, false, textClass, Qvhx::eOk},
    {"RTEXT as QvDbEntity", "40", Already::Nothing, QvDb::kForRead, false, entityClass, Qvhx::eOk},
    {"TEXT as QvDbMText", "1A", Already::Nothing, QvDb::kForRead, false, mtextClass, Qvhx::eNotThatKindOfClass},
    {"RTEXT as QvDbText", "40", Already::Nothing, QvDb::kForWrite, false, textClass, Qvhx::eNotThatKindOfClass},
};

TEST_F(OpenRules, EachRuleAnswersItsOwnStatus)
{
    for (const OpenCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const QvDbObjectId id = idOf(c.handle);
        QvDbObject* first = nullptr;
        if (c.already == Already::OpenForRead) {
            ASSERT_EQ(qvdbOpenObject(first, id, QvDb::kForRead), Qvhx::eOk);
        } else if (c.already == Already::OpenForWrite) {
            ASSERT_EQ(qvdbOpenObject(first, id, QvDb::kForWrite), Qvhx::eOk);
        } else if (c.already == Already::Erased) {
            erase(c.handle);
        }

        // Starts as a non-null dummy, so finding null after a refusal proves that the call cleared
        // it.
        QvDbObject* obj = reinterpret_cast<QvDbObject*>(0x1);
        const Qvhx::ErrorStatus es = c.cls ? qvdbOpenObject(obj, id, c.cls(), c.mode, c.openErased)
                                           : qvdbOpenObject(obj, id, c.mode, c.openErased);
        EXPECT_EQ(es, c.expected);
        if (es == Qvhx::eOk) {
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->objectId(), id);
            EXPECT_TRUE(obj->isReadEnabled());
            // A successful read open must leave the object unwritable, also for the second reader
            // and the erased object.
            EXPECT_EQ(obj->isWriteEnabled(), c.mode == QvDb::kForWrite);
            EXPECT_EQ(obj->close(), Qvhx::eOk);
        } else {
            EXPECT_EQ(obj, nullptr) << "a refused open hands out nothing";
        }
        // Releases the preparatory open. In the second reader row both pointers were opened, so
        // two closes are needed.
        if (first) {
            EXPECT_EQ(first->close(), Qvhx::eOk);
        }
        // The rows share one drawing: left erased, 1A would fail the later "TEXT as QvDbText" row,
        // which expects eOk.
        if (c.already == Already::Erased)
            db().setErased(*qvsim::resolveObjectId(id), false);
        // Checked per row, so an open left behind is reported under the row that caused it.
        expectNothingHeld();
    }
}

TEST_F(OpenRules, IdsThatNameNothing)
{
    QvDbObject* obj = nullptr;
    EXPECT_EQ(qvdbOpenObject(obj, QvDbObjectId::kNull, QvDb::kForRead), Qvhx::eNullObjectId);
    EXPECT_EQ(qvdbOpenObject(obj, QvDbObjectId(0x123456789ull), QvDb::kForRead), Qvhx::eUnknownHandle);

    // An id of a drawing that was closed resolves to nothing, even after new drawings open.
    const QvDbObjectId id = idOf("1A");
    // Valid while its drawing is open, so the later false comes from the closing.
    EXPECT_TRUE(id.isValid());
    closeDocument(qvsim::documentManager().current());
    newDocument();
    EXPECT_FALSE(id.isValid());
    // An id whose drawing is gone counts as unknown, not as erased.
    EXPECT_FALSE(id.isErased());
    EXPECT_EQ(qvdbOpenObject(obj, id, QvDb::kForRead), Qvhx::eUnknownHandle);
    EntityName name = {0, 0};
    EXPECT_EQ(qvdbGetXelName(name, id), Qvhx::eUnknownHandle);
}

TEST_F(OpenRules, ObjectsLeftOpenStopCountingWhenTheirDrawingCloses)
{
    QvDbObject* reader = nullptr;
    QvDbObject* writer = nullptr;
    ASSERT_EQ(qvdbOpenObject(reader, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(writer, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(qvsim::accounting().openObjects, 2);
    // Neither object is closed first, and both pointers must not be used after this call.
    closeDocument(qvsim::documentManager().current());
    expectNothingHeld();
}

TEST_F(OpenRules, ReadersAreCountedAndLimited)
{
    const QvDbObjectId id = idOf("1A");
    std::vector<QvDbObject*> readers;
    // Opens 0 to 255 succeed and fill the limit; the 257th open below is refused.
    for (int i = 0; i < 256; ++i) {
        QvDbObject* obj = nullptr;
        ASSERT_EQ(qvdbOpenObject(obj, id, QvDb::kForRead), Qvhx::eOk) << i;
        readers.push_back(obj);
    }
    EXPECT_EQ(readers.front(), readers.back()) << "every reader holds the one object";
    // The count is of opens, not of distinct objects: one object read 256 times gives 256.
    EXPECT_EQ(qvsim::accounting().openObjects, 256);
    QvDbObject* more = nullptr;
    EXPECT_EQ(qvdbOpenObject(more, id, QvDb::kForRead), Qvhx::eAtMaxReaders);
    for (QvDbObject* r : readers)
        EXPECT_EQ(r->close(), Qvhx::eOk);
    expectNothingHeld();
    EXPECT_FALSE(readers.front()->isReadEnabled());
    EXPECT_EQ(readers.front()->close(), Qvhx::eWasNotOpenForRead) << "a close too many is refused";
}

TEST_F(OpenRules, SettersNeedWriteAndClosedChangesStay)
{
    const QvDbObjectId id = idOf("1A");
    QvDbText* text = nullptr;
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(text->setHeight(5.0), Qvhx::eNotOpenForWrite);
    EXPECT_EQ(text->setTextString(L"x"), Qvhx::eNotOpenForWrite);
    EXPECT_EQ(text->setLayer(L"0"), Qvhx::eNotOpenForWrite);
    EXPECT_EQ(text->transformBy(QvGeMatrix3d::translation({1, 0, 0})), Qvhx::eNotOpenForWrite);
    // The annotative setter is reached through a protocol extension, yet it must still obey the
    // open mode of the text passed to it.
    auto* pe = static_cast<QvDbAnnotativeObjectPE*>(text->queryX(QvDbAnnotativeObjectPE::desc()));
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->setAnnotative(text, true), Qvhx::eNotOpenForWrite);
    // The refused setHeight(5.0) left the fixture's height alone.
    EXPECT_DOUBLE_EQ(text->height(), 2.5);
    ASSERT_EQ(text->close(), Qvhx::eOk);

    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(text->setHeight(5.0), Qvhx::eOk);
    EXPECT_EQ(text->setHeight(-1.0), Qvhx::eInvalidInput);
    EXPECT_EQ(text->setLayer(L"NO SUCH LAYER"), Qvhx::eKeyNotFound);
    EXPECT_EQ(text->setTextStyleName(L"narrow"), Qvhx::eOk) << "table names ignore case";
    // The name reads back in the table's spelling, not the caller's.
    EXPECT_STREQ(text->textStyleName(), L"Narrow");
    ASSERT_EQ(text->close(), Qvhx::eOk);
    EXPECT_EQ(text->setHeight(7.0), Qvhx::eNotOpenForWrite) << "closed objects refuse changes";

    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    // Only the accepted 5.0 was kept; the refused -1.0 and 7.0 left no trace.
    EXPECT_DOUBLE_EQ(text->height(), 5.0);
    EXPECT_EQ(text->close(), Qvhx::eOk);
    expectNothingHeld();
}

TEST_F(OpenRules, ObjectsInNoDatabaseAreDeletedNotClosed)
{
    auto* mtext = new QvDbMText();
    auto* text = new QvDbText();
    EXPECT_EQ(qvsim::accounting().explodedObjects, 2);
    EXPECT_TRUE(mtext->objectId().isNull());
    EXPECT_TRUE(mtext->isNewObject());
    EXPECT_STREQ(mtext->handle(), L"");
    EXPECT_TRUE(mtext->isWriteEnabled());
    EXPECT_EQ(mtext->setContents(L"free"), Qvhx::eOk);
    // The refused close leaves ownership with the caller, so the deletes below are what brings the
    // count of 2 back to nothing.
    EXPECT_EQ(mtext->close(), Qvhx::eNotInDatabase);
    delete mtext;
    delete text;
    expectNothingHeld();
}

TEST_F(OpenRules, EntityNamesAndIdsConvertBothWays)
{
    const QvDbObjectId id = idOf("51");
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);
    QvDbObjectId back;
    ASSERT_EQ(qvdbGetObjectId(back, name), Qvhx::eOk);
    EXPECT_EQ(back, id);
    // Altering one half of a genuine name must make it unrecognised, not lead to another object.
    EntityName forged = {name[0], name[1] + 1};
    EXPECT_EQ(qvdbGetObjectId(back, forged), Qvhx::eInvalidInput);
    EXPECT_EQ(qvdbGetXelName(name, QvDbObjectId::kNull), Qvhx::eNullObjectId);
}

}  // namespace
