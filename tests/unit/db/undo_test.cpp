// Undo by commands: the drawing as it was before the command comes back whole (the
// saved text is the same to the byte), command by command, touching only what changed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

class Undo : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    std::string drawing()
    {
        std::string text, error;
        EXPECT_TRUE(qvsim::saveDrawingString(db(), text, error)) << error;
        return text;
    }
    void scale(const char* handle, double factor)
    {
        QvDbEntity* e = nullptr;
        ASSERT_EQ(qvdbOpenObject(e, idOf(handle), QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(e->transformBy(QvGeMatrix3d::scaling(factor, QvGePoint3d(1, 2, 0))), Qvhx::eOk);
        e->close();
    }
};

TEST_F(Undo, TheStateBeforeEachCommandComesBack)
{
    const std::string original = drawing();

    qvsim::beginCommand(db());
    scale("1B", 2.0);  // a centred text: its position settles on close
    scale("50", 3.0);  // a block reference: its attributes move too
    QvDbMText* m = nullptr;
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    m->setAttachment(QvDbMText::kBottomLeft);
    m->setContents(L"changed");
    m->close();
    qvsim::Ucs moved;
    moved.origin = QvGePoint3d(5, 0, 0);
    db().setUcs(moved);
    db().sysvars[L"ERRNO"] = std::int64_t{7};
    qvsim::endCommand(db());
    const std::string afterFirst = drawing();
    ASSERT_NE(afterFirst, original);

    qvsim::beginCommand(db());
    scale("1B", 0.5);
    db().setErased(*db().findByHandle(0x60), true);
    qvsim::endCommand(db());
    ASSERT_NE(drawing(), afterFirst);

    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_EQ(drawing(), afterFirst);
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_EQ(drawing(), original);
    EXPECT_EQ(db().ucs().origin, QvGePoint3d::kOrigin);
    EXPECT_EQ(db().sysvars.count(L"ERRNO"), 0u);
    EXPECT_FALSE(qvsim::undoLastCommand(db())) << "nothing is left to undo";
}

// Objects opened for write one after another share the copy undo keeps of each: what
// comes back must be each object's own state, never the one before it in the command.
TEST_F(Undo, EachObjectGetsItsOwnStateBackWhenOpenedOneAfterAnother)
{
    const std::string original = drawing();
    auto setText = [&](const char* handle, const wchar_t* text) {
        QvDbText* t = nullptr;
        ASSERT_EQ(qvdbOpenObject(t, idOf(handle), QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(t->setTextString(text), Qvhx::eOk);
        t->close();
    };
    qvsim::beginCommand(db());
    setText("1D", L"a fitted text made much longer than it was");  // the next takes its copy over
    setText("1A", L"x");
    scale("20", 2.0);   // an attribute definition
    scale("50", 0.5);   // a block reference and its attributes
    setText("1A", L"again");  // closed before, so journaled afresh
    scale("1B", 3.0);
    qvsim::endCommand(db());
    const std::string changed = drawing();
    ASSERT_NE(changed, original);
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_EQ(drawing(), original);
    ASSERT_TRUE(qvsim::redoLastUndone(db()));
    EXPECT_EQ(drawing(), changed);
}

TEST_F(Undo, RedoPutsBackWhatUndoTookAndANewChangeForgetsIt)
{
    const std::string original = drawing();
    qvsim::beginCommand(db(), L"FIRST");
    scale("1B", 2.0);
    QvDbMText* m = nullptr;
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    m->setContents(L"changed once");
    m->close();
    scale("1B", 3.0);  // the same object again, after it was closed
    ASSERT_EQ(qvdbOpenObject(m, idOf("30"), QvDb::kForWrite), Qvhx::eOk);
    m->setAttachment(QvDbMText::kBottomLeft);  // another field of it
    m->close();
    db().setErased(*db().findByHandle(0x60), true);
    ASSERT_TRUE(qvsim::endCommand(db()));
    const std::string after = drawing();

    std::wstring name;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(qvsim::undoLastCommand(db(), &name)) << round;
        EXPECT_EQ(name, L"FIRST");
        EXPECT_EQ(drawing(), original) << round;
        ASSERT_TRUE(qvsim::redoLastUndone(db(), &name)) << round;
        EXPECT_EQ(drawing(), after) << round;
    }
    EXPECT_FALSE(qvsim::redoLastUndone(db())) << "nothing is undone";

    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    qvsim::beginCommand(db(), L"SECOND");
    scale("1A", 2.0);
    ASSERT_TRUE(qvsim::endCommand(db()));
    EXPECT_FALSE(qvsim::redoLastUndone(db())) << "a new change forgets what was undone";
    expectNothingHeld();
}

TEST_F(Undo, JournalsHoldOnlyTheFieldsThatChanged)
{
    // Opened for write and closed unchanged, or only read: the command changed nothing.
    qvsim::beginCommand(db(), L"NOTHING");
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    obj->close();
    ASSERT_EQ(qvdbOpenObject(obj, idOf("30"), QvDb::kForRead), Qvhx::eOk);
    obj->close();
    EXPECT_FALSE(qvsim::endCommand(db()));
    EXPECT_TRUE(db().undoState().done.empty());
    EXPECT_FALSE(qvsim::undoLastCommand(db())) << "a command that changed nothing is not undone";

    // A scaled text keeps its points and height, not its text, style or layer.
    qvsim::beginCommand(db(), L"SCALE");
    scale("1A", 2.0);
    ASSERT_TRUE(qvsim::endCommand(db()));
    const qvsim::UndoJournal& j = *db().undoState().done.back();
    EXPECT_EQ(j.entryStarts.size(), 1u);
    EXPECT_TRUE(j.texts.empty());
    EXPECT_LE(j.changes.size(), 8u + 2 * sizeof(QvGePoint3d) + sizeof(double));
}

// A command opens the same object for write several times in a row (a change, then a
// move back): its earlier state is copied once and compared once, at the next object
// or the command's end, and undo and redo still give each state back whole.
TEST_F(Undo, OneObjectOpenedAgainAndAgainLeavesOneEntry)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> scales;
        std::size_t entries;
    };
    const Case cases[] = {
        {"the same text three times", {{"1A", 2.0}, {"1A", 3.0}, {"1A", 0.25}}, 1},
        {"another object in between", {{"1A", 2.0}, {"1B", 3.0}, {"1A", 0.5}}, 3},
        {"two, then the first again twice", {{"1A", 2.0}, {"1A", 2.0}, {"1B", 3.0}, {"1A", 0.5}, {"1A", 4.0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = drawing();
        qvsim::beginCommand(db(), L"SCALES");
        for (const auto& [handle, factor] : c.scales)
            scale(handle, factor);
        ASSERT_TRUE(qvsim::endCommand(db()));
        const std::string after = drawing();
        EXPECT_EQ(db().undoState().done.back()->entryStarts.size(), c.entries);
        ASSERT_TRUE(qvsim::undoLastCommand(db()));
        EXPECT_EQ(drawing(), original);
        ASSERT_TRUE(qvsim::redoLastUndone(db()));
        EXPECT_EQ(drawing(), after);
        ASSERT_TRUE(qvsim::undoLastCommand(db()));
    }
    expectNothingHeld();
}

TEST_F(Undo, TheHistoryKeepsWithinItsLimitAndTheLatestCommandStays)
{
    const std::size_t saved = qvsim::undoMemoryLimit();
    qvsim::setUndoMemoryLimit(1);
    for (int i = 0; i < 5; ++i) {
        qvsim::beginCommand(db(), L"SCALE");
        scale("1A", 2.0);
        qvsim::endCommand(db());
    }
    EXPECT_EQ(db().undoState().done.size(), 1u);
    EXPECT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_FALSE(qvsim::undoLastCommand(db()));

    qvsim::setUndoMemoryLimit(0);
    const std::string before = drawing();
    qvsim::beginCommand(db(), L"SCALE");
    scale("1A", 2.0);
    EXPECT_TRUE(qvsim::endCommand(db())) << "the change is still reported";
    EXPECT_FALSE(qvsim::undoLastCommand(db())) << "a limit of 0 keeps no history";
    EXPECT_NE(drawing(), before);
    qvsim::setUndoMemoryLimit(saved);
}

TEST_F(Undo, AddedObjectsGoAwayAndTheirIdsNameNothing)
{
    const std::string original = drawing();
    qvsim::beginCommand(db());
    auto line = qvsim::newRecord(qvsim::EntityKind::Line);
    QvDbImpObject* added = db().appendToModelSpace(std::move(line));
    ASSERT_NE(added, nullptr);
    const QvDbObjectId id = qvsim::objectIdOf(*added);
    EXPECT_TRUE(id.isValid());
    qvsim::endCommand(db());
    ASSERT_TRUE(qvsim::undoLastCommand(db()));
    EXPECT_FALSE(id.isValid());
    QvDbObject* obj = nullptr;
    EXPECT_EQ(qvdbOpenObject(obj, id, QvDb::kForRead), Qvhx::eUnknownHandle);
    EXPECT_EQ(drawing(), original);
}

TEST_F(Undo, RefusedWhileAnObjectIsOpen)
{
    qvsim::beginCommand(db());
    scale("1A", 2.0);
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForRead), Qvhx::eOk);
    EXPECT_FALSE(qvsim::undoLastCommand(db()));
    obj->close();
    EXPECT_TRUE(qvsim::undoLastCommand(db()));
    expectNothingHeld();
}

}  // namespace
