// The undo journal copies a paragraph's contents only once an assignment to them is
// announced: every way a command may change, move, scale or set a paragraph again must
// still leave the entries a whole copy and compare would, and undo and redo whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/journal_bytes.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/faults/faults.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"
#include "tests/unit/perf/journal_case_checks.h"

namespace {

using qvsim::UndoJournal;

using qvtest::fileOf;

const QvGeMatrix3d kMove = QvGeMatrix3d::translation(QvGeVector3d(0.25, -0.5, 0.0));
// Doubles distances from the centre (1, 2, 0): a point at (3, 2, 0) goes to (5, 2, 0). A case
// below scales by 0.5 about the same centre to bring it back.
const QvGeMatrix3d kDouble = QvGeMatrix3d::scaling(2.0, QvGePoint3d(1.0, 2.0, 0.0));
// Contents a scale rewrites: the height written into them scales with the paragraph.
const wchar_t* const kTallContents = L"{\\H2.5;tall}\\Pa body long enough for the heap";

// The helpers are public, and idOf is made public again, because the cases' steps are lambdas that
// reach the fixture through a reference to this class. The test's own class derives from it, and
// protected members could not be called through such a reference.
class JournalParagraphCopy : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the drawing, then a command around the write. That
        // command must report a change, or the test stops here, since the scaling cases depend on
        // the height code being in paragraph 31.
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
        // Paragraph 31 holds a height code, in a command of its own before the cases.
        qvsim::beginCommand(db(), L"SETUP");
        contentsSet("31", kTallContents);
        ASSERT_TRUE(qvsim::endCommand(db()));
    }

public:
    // One open for write of the paragraph with `handle`, the steps made on it, and its close.
    void inOneOpen(const char* handle, const std::function<void(QvDbMText&)>& steps)
    {
        QvDbMText* m = nullptr;
        // A failed open leaves only this helper: the steps are skipped and the caller goes on. In
        // the same way a fatal check inside the steps leaves only their lambda, so the paragraph
        // is still closed.
        ASSERT_EQ(qvdbOpenObject(m, idOf(handle), QvDb::kForWrite), Qvhx::eOk);
        steps(*m);
        m->close();
    }
    // Each call is an open and close of its own, so two calls in a row make the "later open" that
    // several cases need. Steps that must share one open go through inOneOpen instead.
    void transformed(const char* handle, const QvGeMatrix3d& matrix)
    {
        inOneOpen(handle, [&](QvDbMText& m) { EXPECT_EQ(m.transformBy(matrix), Qvhx::eOk); });
    }
    void attached(const char* handle, QvDbMText::AttachmentPoint a)
    {
        inOneOpen(handle, [&](QvDbMText& m) { EXPECT_EQ(m.setAttachment(a), Qvhx::eOk); });
    }
    void contentsSet(const char* handle, const wchar_t* contents)
    {
        inOneOpen(handle, [&](QvDbMText& m) { EXPECT_EQ(m.setContents(contents), Qvhx::eOk); });
    }
    QvDbImpObject& record(const char* handle) { return *qvsim::resolveObjectId(idOf(handle)); }
    // A reference to the live field, not a copy: its address can be compared with the one the
    // journal left out, and its value follows later changes. A caller that needs the earlier text
    // must copy it first.
    const qvsim::ParagraphContents& contentsOf(const char* handle) { return qvsim::asMTextRecord(record(handle)).contents; }
    using HostFixture::idOf;
};

// Each case runs as one command on the same drawing. The state is saved before it, the entries are
// compared with whole compares where each object was journaled once, and undo and redo must give
// both files back. Every case ends undone, so the next one starts from the same drawing.
TEST_F(JournalParagraphCopy, EveryWayOfChangingAParagraphIsJournaledAsAWholeCopyWouldBe)
{
    using F = JournalParagraphCopy;
    struct Case {
        const char* name;
        std::function<void(F&)> steps;
        bool eachOnce;  // each object journaled once (30 is not touched again): one whole compare each
    };
    const Case cases[] = {
        {"its attachment set, its contents left out of the copy",
         [](F& f) {
             f.inOneOpen("31", [&](QvDbMText& m) {
                 // Checked after the open and before any setter: opening for write is enough to
                 // note this paragraph's contents as left out. Without this check the cases could
                 // pass with whole copies and show nothing about the late one.
                 EXPECT_EQ(qvsim::g_contentsLeftOut.contents.load(), &f.contentsOf("31"));
                 EXPECT_EQ(m.setAttachment(QvDbMText::kMiddleCenter), Qvhx::eOk);
             });
         },
         true},
        {"its attachment set, then moved in a later open",
         [](F& f) {
             // Both opens are of the same paragraph with no other object between them, so it still
             // counts as journaled once.
             f.attached("31", QvDbMText::kBottomRight);
             f.transformed("31", kMove);
         },
         true},
        {"moved, then its attachment set in a later open",
         [](F& f) {
             f.transformed("31", kMove);
             f.attached("31", QvDbMText::kTopCenter);
         },
         true},
        {"its contents changed", [](F& f) { f.contentsSet("31", L"other contents, long enough for the heap"); }, true},
        {"its contents set to what they were, and its attachment",
         [](F& f) {
             f.inOneOpen("31", [](QvDbMText& m) {
                 // Held in a string of its own, so the pointer passed to setContents does not
                 // point into the field being written.
                 const std::wstring same = m.contents();
                 EXPECT_EQ(m.setContents(same.c_str()), Qvhx::eOk);
                 EXPECT_EQ(m.setAttachment(QvDbMText::kMiddleLeft), Qvhx::eOk);
             });
         },
         true},
        {"its contents changed and changed back, and moved",
         [](F& f) {
             f.inOneOpen("31", [](QvDbMText& m) {
                 const std::wstring was = m.contents();
                 // The state to journal is the one before this first assignment, not the "x" that
                 // the second one overwrites. In the end the text is equal again, and a whole
                 // compare finds only what the move changed.
                 EXPECT_EQ(m.setContents(L"x"), Qvhx::eOk);
                 EXPECT_EQ(m.setContents(was.c_str()), Qvhx::eOk);
                 EXPECT_EQ(m.transformBy(kMove), Qvhx::eOk);
             });
         },
         true},
        {"moved, then its contents emptied in a later open",
         [](F& f) {
             f.transformed("31", kMove);
             f.contentsSet("31", L"");
         },
         true},
        {"scaled, which rewrites the height in its contents",
         [](F& f) {
             // The two checks around the scale show that it really rewrote the text, so the case
             // does test a write to the contents made by a transform. They ask only that the text
             // differs, not what it becomes.
             ASSERT_EQ(f.contentsOf("31"), std::wstring(kTallContents));
             f.transformed("31", kDouble);
             EXPECT_NE(f.contentsOf("31"), std::wstring(kTallContents));
         },
         true},
        {"its attachment set, then scaled in a later open, then scaled back",
         [](F& f) {
             f.attached("31", QvDbMText::kMiddleCenter);
             f.transformed("31", kDouble);
             f.transformed("31", QvGeMatrix3d::scaling(0.5, QvGePoint3d(1.0, 2.0, 0.0)));
         },
         true},
        {"a paragraph with no height code scaled, its contents kept",
         [](F& f) {
             // Copied by value: a reference would be the live field compared with itself. The case
             // is not marked as journaled once because the command has already moved paragraph 30
             // before these steps.
             const std::wstring was = f.contentsOf("30");
             f.transformed("30", kDouble);
             EXPECT_EQ(f.contentsOf("30"), was);
         },
         false},
        {"one paragraph's contents changed, the other moved, then the first's again",
         [](F& f) {
             f.contentsSet("30", L"the first one's new contents");
             f.transformed("31", kMove);
             f.contentsSet("30", L"and again");  // copied anew into storage that last held 31's state
         },
         false},
        {"two paragraphs open at once, the second's contents changed, then the first's",
         [](F& f) {
             // Paragraph 31 stays open while 30 is opened, changed and closed, so the state kept
             // for 31 must outlast the work on another object and still take its old contents when
             // they are set afterwards.
             f.inOneOpen("31", [&](QvDbMText& a) {
                 f.contentsSet("30", L"a copy in the map");
                 EXPECT_EQ(a.setContents(L"the copy held apart"), Qvhx::eOk);
                 EXPECT_EQ(a.transformBy(kDouble), Qvhx::eOk);
             });
         },
         false},
        {"a move that fails, then its contents set",
         [](F& f) {
             f.inOneOpen("31", [](QvDbMText& m) {
                 // The result is checked without leaving the lambda, so the fault is disarmed in
                 // any case and cannot reach a later transform.
                 qvsim::armFault(qvsim::Fault::TransformBy, 1);
                 EXPECT_NE(m.transformBy(kMove), Qvhx::eOk);
                 qvsim::disarmFaults();
                 EXPECT_EQ(m.setContents(L"after the failed move"), Qvhx::eOk);
             });
         },
         true},
        {"its contents refused while only read, then scaled",
         [](F& f) {
             QvDbMText* m = nullptr;
             // The read-only open is closed before the scale opens the paragraph for write. The
             // refused text must show up neither in the entries nor after undo.
             ASSERT_EQ(qvdbOpenObject(m, f.idOf("31"), QvDb::kForRead), Qvhx::eOk);
             EXPECT_EQ(m->setContents(L"refused"), Qvhx::eNotOpenForWrite);
             m->close();
             f.transformed("31", kDouble);
         },
         true},
        {"a text in between, then its contents changed",
         [](F& f) {
             // Paragraph 31 is written, then the text 1A, then 31 again, so it is not held to a
             // single whole compare. Undo and redo must still join its changes correctly.
             f.attached("31", QvDbMText::kTopRight);
             QvDbText* t = nullptr;
             ASSERT_EQ(qvdbOpenObject(t, f.idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
             EXPECT_EQ(t->transformBy(kMove), Qvhx::eOk);
             t->close();
             f.contentsSet("31", L"changed after the text");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = fileOf(db());
        // Keyed by the index that each journal entry starts with. The comparison fails for an
        // object that has no clone here, so a case marked as journaled once that writes another
        // object needs its handle in this list.
        std::map<std::uint32_t, std::unique_ptr<QvDbImpObject>> before;
        for (const char* h : {"1A", "1C", "30", "31"})
            before[record(h).id.index] = record(h).cloneState();
        qvsim::beginCommand(db(), L"CHANGE");
        // A text and another paragraph first, as in a command over many: the paragraph
        // copies after them reuse the storage of the one before, and leave the contents out.
        QvDbText* t = nullptr;
        ASSERT_EQ(qvdbOpenObject(t, idOf("1C"), QvDb::kForWrite), Qvhx::eOk);
        EXPECT_EQ(t->transformBy(kMove), Qvhx::eOk);
        t->close();
        transformed("30", kMove);
        c.steps(*this);
        const bool changed = qvsim::endCommand(db());
        EXPECT_EQ(qvsim::g_contentsLeftOut.contents.load(), nullptr) << "nothing is left out once the command ends";
        const std::string after = fileOf(db());
        // Fatal, because the checks that follow take the last command done to be this one.
        ASSERT_TRUE(changed);
        if (c.eachOnce)
            qvtest::expectEntriesOfWholeCompares(db(), before);
        qvtest::expectUndoRedoRoundTrips(db(), original, after);
        // A fatal check in the round trip leaves only that helper, so the starting drawing is
        // confirmed here once more before the next case.
        EXPECT_EQ(fileOf(db()), original);
        expectNothingHeld();
    }
}

}  // namespace

namespace {

// Each way a std::wstring changes but by assignment.
template <class C> concept Appended = requires(C& c) { c.append(L"x"); } || requires(C& c) { c += L'x'; } ||
                                      requires(C& c) { c.push_back(L'x'); };
template <class C> concept Cleared = requires(C& c) { c.clear(); } || requires(C& c) { c.erase(0, 1); };
template <class C> concept Inserted = requires(C& c) { c.insert(0, L"x"); };
template <class C> concept Replaced = requires(C& c) { c.replace(0, 1, L"x"); } || requires(C& c) { c.assign(L"x"); };
template <class C> concept Resized = requires(C& c) { c.resize(2); } || requires(C& c) { c.pop_back(); };
template <class C> concept Swapped = requires(C& c) { c.swap(c); };
// The assignment itself must compile, so read-only indexing, iterators or data do not count as a
// way of changing.
template <class C> concept WrittenThrough = requires(C& c) { c[0] = L'x'; } || requires(C& c) { *c.begin() = L'x'; } ||
                                            requires(C& c) { c.data()[0] = L'x'; } || requires(C& c) { c.front() = L'x'; };
template <class C> concept ChangedInPlace = Appended<C> || Cleared<C> || Inserted<C> || Replaced<C> || Resized<C> ||
                                            Swapped<C> || WrittenThrough<C>;

// Every way a paragraph's contents can be assigned has the journal that left them out
// take them first; their other ways of changing are not there to call.
TEST(ParagraphContents, EveryAssignmentIsAnnouncedFirst)
{
    // A control: if the concepts were false for every type, the checks below would pass without
    // showing anything.
    static_assert(ChangedInPlace<std::wstring>, "the checks can tell a string that changes in place");
    static_assert(!ChangedInPlace<qvsim::ParagraphContents>);
    static_assert(!Appended<qvsim::ParagraphContents> && !Cleared<qvsim::ParagraphContents> &&
                  !Inserted<qvsim::ParagraphContents> && !Replaced<qvsim::ParagraphContents> &&
                  !Resized<qvsim::ParagraphContents> && !Swapped<qvsim::ParagraphContents> &&
                  !WrittenThrough<qvsim::ParagraphContents>);

    const std::wstring was = L"the contents before, long enough for the heap";
    const std::wstring other = L"new";
    using Assign = std::function<void(qvsim::ParagraphContents&)>;
    // Each way leaves the new text in the contents, except the assignment to itself. Moving from
    // the contents counts as a write too: had the journal waited for the assignment after the
    // move, it could have taken a string already emptied.
    const std::pair<const char*, Assign> ways[] = {
        {"another paragraph's", [&](auto& c) { qvsim::ParagraphContents o; o = other; c = o; }},
        {"another paragraph's, moved", [&](auto& c) { qvsim::ParagraphContents o; o = other; c = std::move(o); }},
        {"a string", [&](auto& c) { c = other; }},
        {"a string moved", [&](auto& c) { c = std::wstring(other); }},
        {"characters", [&](auto& c) { c = other.c_str(); }},
        {"swapped", [&](auto& c) { qvsim::ParagraphContents o; o = other; std::swap(c, o); }},
        {"moved from, into another", [&](auto& c) { qvsim::ParagraphContents o(std::move(c)); c = other; }},
        {"moved from, by assignment", [&](auto& c) { qvsim::ParagraphContents o; o = std::move(c); c = other; }},
        {"itself", [&](auto& c) { const auto& same = c; c = same; }},
    };
    for (const auto& [name, assign] : ways) {
        SCOPED_TRACE(name);
        auto record = qvsim::newRecord(qvsim::EntityKind::MText);
        qvsim::ParagraphContents& contents = qvsim::asMTextRecord(*record).contents;
        // Assigned before the contents are registered below, so this write is not the one being
        // tested.
        contents = was;
        UndoJournal j;
        // Sets up by hand a journal whose latest copy lacks the characters. The copy is a new
        // record that never received the old text, so finding it there later proves that the
        // assignment handed it over.
        j.latest.copy = qvsim::newRecord(qvsim::EntityKind::MText);
        j.latest.held = true;
        j.latest.charactersCopied = false;
        qvsim::g_contentsLeftOut.contents.store(&contents);
        qvsim::g_contentsLeftOut.journal.store(&j);
        assign(contents);
        EXPECT_EQ(qvsim::asMTextRecord(*j.latest.copy).contents, was) << "taken before the write";
        EXPECT_TRUE(j.latest.charactersCopied);
        EXPECT_EQ(qvsim::g_contentsLeftOut.contents.load(), nullptr);
        EXPECT_EQ(qvsim::g_contentsLeftOut.journal.load(), nullptr);
        // The name is made a string so that characters are compared, not pointers.
        EXPECT_EQ(contents, std::string(name) == "itself" ? was : other);
    }
    // A journal let go of lets go of what it left out.
    {
        auto record = qvsim::newRecord(qvsim::EntityKind::MText);
        auto j = std::make_unique<UndoJournal>();
        qvsim::g_contentsLeftOut.contents.store(&qvsim::asMTextRecord(*record).contents);
        qvsim::g_contentsLeftOut.journal.store(j.get());
        // Destroying the journal must clear the registration, or a later assignment to those
        // contents would go to a journal that no longer exists.
        j.reset();
        EXPECT_EQ(qvsim::g_contentsLeftOut.contents.load(), nullptr);
    }
}

// The entry bytes grow in place and take bytes anywhere, as the vector they replace did.
TEST(JournalBytes, RoomKeptAndInsertedBytesReadBackInOrder)
{
    qvsim::JournalBytes b;
    EXPECT_TRUE(b.empty());
    const std::byte one[] = {std::byte{1}, std::byte{2}, std::byte{3}};
    for (int i = 0; i < 1000; ++i) {  // through several growths
        // Room for 776 bytes is asked for each time but only 3 are kept, so the size grows by 3 a
        // round, to 3000. The pointer is fetched anew each round, as growing may move the bytes.
        std::byte* at = b.room(776);
        std::memcpy(at, one, sizeof one);
        b.keep(sizeof one);
    }
    ASSERT_EQ(b.size(), 3000u);
    // The last request came at size 2997, so there must be space for 2997 + 776 = 3773 bytes,
    // which is 3000 + 776 - 3.
    EXPECT_GE(b.capacity(), b.size() + 776 - 3);
    const std::byte two[] = {std::byte{9}, std::byte{8}};
    // Two bytes go in after the first one, so 1 2 3 1 becomes 1 9 8 2 3 1. One more goes at the
    // end, giving 3003 bytes with the last at index 3002.
    b.insert(b.data() + 1, two, two + 2);
    b.insert(b.end(), two, two + 1);
    ASSERT_EQ(b.size(), 3003u);
    const std::byte start[] = {std::byte{1}, std::byte{9}, std::byte{8}, std::byte{2}, std::byte{3}, std::byte{1}};
    EXPECT_EQ(std::memcmp(b.data(), start, sizeof start), 0);
    EXPECT_EQ(b.data()[3002], std::byte{9});
    b.shrink_to_fit();
    // Stricter than for a std::vector, whose shrink_to_fit is only a request: here no spare room
    // may remain.
    EXPECT_EQ(b.capacity(), b.size());
    EXPECT_EQ(std::memcmp(b.data(), start, sizeof start), 0);
}

}  // namespace
