// The undo journal copies a text's own characters only once a change of them is
// announced: every way a command may change, move or set a text again must still leave
// the entries a whole copy and compare would, and undo and redo whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"
#include "tests/unit/perf/journal_case_checks.h"

namespace {

using qvsim::UndoJournal;

using qvtest::fileOf;

// Runs commands that change the texts of a loaded drawing and checks what the undo journal keeps
// of them. A case strings the fixture's helpers together between beginCommand and endCommand.
// States cloned before the command are then set against the journal's entries, and the drawing's
// file text is compared before, after and through undo and redo. A second test needs no drawing:
// it compares two paragraph records, copies one over the other and compares again.
const QvGeMatrix3d kMove = QvGeMatrix3d::translation(QvGeVector3d(0.25, -0.5, 0.0));

// The helpers are public because the cases reach them through a plain JournalTextCopy reference: a
// test body belongs to a class derived from this one, and C++ gives it no protected access through
// a reference to the base.
class JournalTextCopy : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }

public:
    // One open for write of the text with `handle`, the steps made on it, and its close.
    void inOneOpen(const char* handle, const std::function<void(QvDbText&)>& steps)
    {
        QvDbText* t = nullptr;
        // On failure the assert returns from this helper alone: the steps do not run without an
        // opened text, but the caller goes on to its next step.
        ASSERT_EQ(qvdbOpenObject(t, idOf(handle), QvDb::kForWrite), Qvhx::eOk);
        steps(*t);
        t->close();
    }
    void moved(const char* handle)
    {
        inOneOpen(handle, [](QvDbText& t) { EXPECT_EQ(t.transformBy(kMove), Qvhx::eOk); });
    }
    void textSet(const char* handle, const wchar_t* text)
    {
        inOneOpen(handle, [&](QvDbText& t) { EXPECT_EQ(t.setTextString(text), Qvhx::eOk); });
    }
    QvDbImpObject& record(const char* handle) { return *qvsim::resolveObjectId(idOf(handle)); }
    using HostFixture::idOf;
};

TEST_F(JournalTextCopy, EveryWayOfChangingATextIsJournaledAsAWholeCopyWouldBe)
{
    using F = JournalTextCopy;
    struct Case {
        const char* name;
        std::function<void(F&)> steps;
        bool eachTextOnce;  // each text journaled once: its entry is one whole compare
    };
    const Case cases[] = {
        {"moved only", [](F& f) { f.moved("1A"); }, true},
        {"its text changed", [](F& f) { f.textSet("1A", L"other characters, long enough for the heap"); }, true},
        {"its text set to what it was, and its height",
         [](F& f) {
             f.inOneOpen("1A", [](QvDbText& t) {
                 const std::wstring same = t.textString();
                 EXPECT_EQ(t.setTextString(same.c_str()), Qvhx::eOk);
                 EXPECT_EQ(t.setHeight(3.0), Qvhx::eOk);
             });
         },
         true},
        {"its text changed and changed back, and moved",
         [](F& f) {
             f.inOneOpen("1A", [](QvDbText& t) {
                 const std::wstring was = t.textString();
                 EXPECT_EQ(t.setTextString(L"x"), Qvhx::eOk);
                 EXPECT_EQ(t.setTextString(was.c_str()), Qvhx::eOk);
                 EXPECT_EQ(t.transformBy(kMove), Qvhx::eOk);
             });
         },
         true},
        {"moved, then its text changed in a later open",
         [](F& f) {
             f.moved("1A");
             f.textSet("1A", L"changed while its copy waits");
         },
         true},
        {"its text emptied, then moved in a later open",
         [](F& f) {
             f.textSet("1A", L"");
             f.moved("1A");
         },
         true},
        {"one text's characters changed, another moved, then the first's again",
         [](F& f) {
             // 1B is changed on both sides of 1A's move, so its changes may be spread over more
             // than one entry, and no single entry need match a compare of its first state with
             // its last. The flag is false for that reason, and the case rests on undo and redo.
             f.textSet("1B", L"the first one's new text");
             f.moved("1A");
             f.textSet("1B", L"and again");  // copied anew into storage that last held 1A's state
         },
         false},
        {"two texts open at once, the second's text changed",
         [](F& f) {
             f.inOneOpen("1A", [&](QvDbText& a) {
                 // 1B is opened, changed and closed while 1A is still open for write, so the
                 // earlier states of both are needed at once.
                 f.textSet("1B", L"a copy in the map");
                 EXPECT_EQ(a.setTextString(L"the copy held apart"), Qvhx::eOk);
             });
         },
         true},
        {"its layer set through the general guard, then its text",
         [](F& f) {
             f.inOneOpen("1A", [](QvDbText& t) {
                 EXPECT_EQ(t.setLayer(L"0"), Qvhx::eOk);
                 EXPECT_EQ(t.setTextString(L"after the layer"), Qvhx::eOk);
             });
         },
         true},
        {"its text refused while only read, then moved",
         [](F& f) {
             QvDbText* t = nullptr;
             ASSERT_EQ(qvdbOpenObject(t, f.idOf("1A"), QvDb::kForRead), Qvhx::eOk);
             EXPECT_EQ(t->setTextString(L"refused"), Qvhx::eNotOpenForWrite);
             t->close();
             f.moved("1A");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = fileOf(db());
        std::map<std::uint32_t, std::unique_ptr<QvDbImpObject>> before;
        for (const char* h : {"1A", "1B", "1C"})
            before[record(h).id.index] = record(h).cloneState();
        qvsim::beginCommand(db(), L"CHANGE");
        // Another text first, as in a command over many: the copies after it reuse its
        // storage, and leave the characters out.
        moved("1C");
        c.steps(*this);
        const bool changed = qvsim::endCommand(db());
        const std::string after = fileOf(db());
        // Each case moves 1C, so even one whose own steps cancel out must end as a changed
        // command. A failure here returns from the whole test, and the cases after it do not run.
        ASSERT_TRUE(changed);
        if (changed && c.eachTextOnce)
            qvtest::expectEntriesOfWholeCompares(db(), before);
        if (changed)
            qvtest::expectUndoRedoRoundTrips(db(), original, after);
        // The round trips must end on the undone side. The next case starts from this same
        // drawing, so a leftover change would pass into its original.
        EXPECT_EQ(fileOf(db()), original);
        expectNothingHeld();
    }
}

}  // namespace

namespace {

// A paragraph copied over storage that held another paragraph takes every field the
// journal compares, and the compare of each field by its bit finds what differs.
TEST(JournalParagraphs, ACopyTakesEveryFieldAndTheCompareFindsEach)
{
    // The argument picks one of two values for each field, so that none agrees by chance: 2.0 and
    // 0.5 give owner indexes 8 and 2, attachments 4 and 1, widths 6 and 1.5. A field added to the
    // journal's compare needs a differing value here and one more bit in the expected mask.
    auto odd = [](double d) {
        auto r = qvsim::newRecord(qvsim::EntityKind::MText);
        qvsim::MTextRecord& m = qvsim::asMTextRecord(*r);
        m.erased = d > 1.0;
        m.annotative = d > 1.0;
        m.owner = d > 1.0 ? qvsim::OwnerKind::Block : qvsim::OwnerKind::ModelSpace;
        m.ownerIndex = static_cast<std::uint32_t>(d * 4);
        m.layer = qvsim::internName(d > 1.0 ? L"NOTES" : L"0");
        m.normal = QvGeVector3d(0.0, d / 4, 1.0);
        m.extra = d > 1.0 ? std::make_shared<qvsim::ExtraFields>() : nullptr;
        m.location = QvGePoint3d(d, -d, d * 2);
        m.direction = QvGeVector3d(d, 1.0, -0.0);
        m.width = d * 3;
        m.textHeight = d * 5;
        m.lineSpacingFactor = d / 2;
        m.attachment = static_cast<std::uint8_t>(d * 2);
        m.style = qvsim::internName(d > 1.0 ? L"Narrow" : L"Standard");
        m.contents = d > 1.0 ? L"{\\H2;tall}\\Psecond line of the other" : L"plain";
        return r;
    };
    const auto record = odd(2.0);
    auto storage = odd(0.5);
    UndoJournal differ;
    qvsim::journalDifferences(differ, 1, *storage, *record);
    // Asserted before the mask is read, because an empty journal would have no changes to read it
    // from.
    ASSERT_EQ(differ.entryStarts.size(), 1u);
    std::uint32_t mask = 0;
    std::memcpy(&mask, differ.changes.data() + 4, sizeof mask);
    EXPECT_EQ(mask, (1u << 15) - 1) << "each of the fifteen fields differs, each by its own bit";
    qvsim::copyStateFields(*storage, *record);
    // The first compare showed that a difference in any of the fifteen fields is seen, so an empty
    // journal here means the copy took them all.
    UndoJournal same;
    qvsim::journalDifferences(same, 1, *storage, *record);
    EXPECT_TRUE(same.entryStarts.empty());
    EXPECT_EQ(qvsim::asMTextRecord(*storage).contents, qvsim::asMTextRecord(*record).contents);
    EXPECT_EQ(qvsim::asMTextRecord(*storage).extra, qvsim::asMTextRecord(*record).extra);
}

}  // namespace
