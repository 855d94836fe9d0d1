// The host's quicker ways of opening, journaling and moving objects answer what the plain
// ways answer: journal entries to the byte, transforms to the bit, class and layer checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/faults/faults.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/db/record_fields.h"
#include "hostsim/db/transforms.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

using qvsim::EntityKind;
using qvsim::UndoJournal;

// ---- the journal entry as it was first made: fields compared byte for byte with
// memcmp in one pass, their values written in a second ----

template <class T>
bool sameAsBefore(const T& a, const T& b)
{
    if constexpr (std::is_trivially_copyable_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else if constexpr (std::is_same_v<T, qvsim::RareText>)
        return static_cast<std::wstring_view>(a) == static_cast<std::wstring_view>(b);
    else if constexpr (std::is_same_v<T, qvsim::ExtraFieldsPtr>)
        return a.get() == b.get();
    else
        return a == b;
}

void appendBytes(UndoJournal& j, const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::byte*>(p);
    j.changes.insert(j.changes.end(), b, b + n);
}

void referenceDifferences(UndoJournal& j, std::uint32_t index, const QvDbImpObject& earlier,
                          const QvDbImpObject& now)
{
    if (earlier.kind != now.kind)
        return;
    std::uint32_t mask = 0;
    int field = 0;
    qvsim::forEachStateField(now.kind, [&](const auto& a, const auto& b) {
        if (!sameAsBefore(a, b))
            mask |= 1u << field;
        ++field;
    }, earlier, now);
    if (mask == 0)
        return;
    j.entryStarts.push_back(j.changes.size());
    appendBytes(j, &index, sizeof index);
    appendBytes(j, &mask, sizeof mask);
    field = 0;
    qvsim::forEachStateField(now.kind, [&](const auto& a) {
        using T = std::remove_cvref_t<decltype(a)>;
        if (mask & (1u << field)) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                appendBytes(j, &a, sizeof(T));
            } else {
                std::uint32_t at = 0;
                if constexpr (std::is_same_v<T, qvsim::ExtraFieldsPtr>) {
                    at = static_cast<std::uint32_t>(j.extras.size());
                    j.extras.push_back(a);
                } else if constexpr (std::is_same_v<T, std::vector<std::uint32_t>>) {
                    at = static_cast<std::uint32_t>(j.lists.size());
                    j.lists.push_back(a);
                } else {
                    at = static_cast<std::uint32_t>(j.texts.size());
                    j.texts.push_back(static_cast<const std::wstring&>(a));
                }
                appendBytes(j, &at, sizeof at);
            }
        }
        ++field;
    }, earlier);
}

void expectSameJournal(const UndoJournal& got, const UndoJournal& want)
{
    ASSERT_EQ(got.changes.size(), want.changes.size());
    if (!got.changes.empty()) {
        EXPECT_EQ(std::memcmp(got.changes.data(), want.changes.data(), got.changes.size()), 0);
    }
    EXPECT_EQ(got.entryStarts, want.entryStarts);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.extras, want.extras);
    EXPECT_EQ(got.lists, want.lists);
}

double withBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A text with something other than the defaults in every field.
std::unique_ptr<QvDbImpObject> oddText(EntityKind kind = EntityKind::Text)
{
    auto r = qvsim::newRecord(kind);
    qvsim::TextRecord& t = qvsim::asTextRecord(*r);
    t.ownerIndex = 7;
    t.normal = QvGeVector3d(0.0, 0.6, 0.8);
    t.extra = std::make_shared<qvsim::ExtraFields>();
    t.position = QvGePoint3d(-0.0, 5.5, 1e300);
    t.alignment = QvGePoint3d(3.0, -4.0, 0.0);
    t.height = 2.5;
    t.rotation = 0.75;
    t.widthFactor = 0.8;
    t.oblique = 0.2;
    t.thickness = 1.5;
    t.horzMode = 4;
    t.vertMode = 2;
    t.text = L"a text long enough to be kept on the heap";
    if (kind != EntityKind::Text)
        t.tag = std::wstring(L"TAG");
    if (kind == EntityKind::AttributeDefinition)
        t.prompt = std::wstring(L"Value?");
    return r;
}

TEST(JournalEntries, EveryDifferenceIsEncodedAsTheTwoPassCompareDid)
{
    using Change = std::function<void(QvDbImpObject&)>;
    auto text = [](QvDbImpObject& r) -> qvsim::TextRecord& { return qvsim::asTextRecord(r); };
    struct Case {
        const char* name;
        EntityKind kind;
        Change change;
    };
    const auto otherExtra = std::make_shared<qvsim::ExtraFields>();
    const Case cases[] = {
        {"nothing", EntityKind::Text, [](QvDbImpObject&) {}},
        {"a zero's sign in a point", EntityKind::Text, [&](QvDbImpObject& r) { text(r).position.x = 0.0; }},
        {"the last coordinate of a point", EntityKind::Text, [&](QvDbImpObject& r) { text(r).position.z = 2e300; }},
        {"a NaN's payload", EntityKind::Text,
         [&](QvDbImpObject& r) { text(r).rotation = withBits(0x7FF8000000000001ull); }},
        {"one unit in the last place", EntityKind::Text,
         [&](QvDbImpObject& r) { text(r).height = std::nextafter(2.5, 3.0); }},
        {"the modes and the mirrors", EntityKind::Text,
         [&](QvDbImpObject& r) {
             text(r).horzMode = 1;
             text(r).vertMode = 0;
             text(r).mirrorY = true;
         }},
        {"the text, same length", EntityKind::Text,
         [&](QvDbImpObject& r) { text(r).text = L"a text long enough to be kept on the heaP"; }},
        {"the text, shorter", EntityKind::Text, [&](QvDbImpObject& r) { text(r).text = L"a"; }},
        {"a tag set and a prompt", EntityKind::AttributeDefinition,
         [&](QvDbImpObject& r) {
             text(r).tag = std::wstring(L"OTHER");
             text(r).prompt = std::wstring(L"Another value?");
         }},
        {"a tag cleared", EntityKind::Attribute, [&](QvDbImpObject& r) { text(r).tag = std::wstring(); }},
        {"a prompt cleared, the tag kept", EntityKind::AttributeDefinition,
         [&](QvDbImpObject& r) { text(r).prompt = std::wstring(); }},
        {"a text given a tag and a prompt", EntityKind::Text,
         [&](QvDbImpObject& r) {
             text(r).tag = std::wstring(L"T");
             text(r).prompt = std::wstring(L"P");
         }},
        {"an attribute moved, its tag kept", EntityKind::Attribute,
         [&](QvDbImpObject& r) {
             text(r).position.y = 6.5;
             text(r).alignment.z = -0.0;
         }},
        {"an attribute definition's last fields, one by one", EntityKind::AttributeDefinition,
         [&](QvDbImpObject& r) {
             text(r).style = nullptr;
             text(r).text = L"b";
             text(r).prompt = std::wstring(L"Value!");
         }},
        {"only the annotative mark and the owner's index", EntityKind::Text,
         [&](QvDbImpObject& r) {
             r.annotative = true;
             r.ownerIndex = 8;
             r.normal.y = std::nextafter(0.6, 1.0);
         }},
        {"the extra fields, layer, style and owner", EntityKind::Text,
         [&](QvDbImpObject& r) {
             r.extra = otherExtra;
             r.layer = qvsim::internName(L"NOTES");
             text(r).style = qvsim::internName(L"Narrow");
             r.owner = qvsim::OwnerKind::Block;
             r.erased = true;
             r.annotative = true;
         }},
        {"every field of a text", EntityKind::Text,
         [&](QvDbImpObject& r) {
             qvsim::TextRecord& t = text(r);
             t.normal = QvGeVector3d(0, 0, 1);
             t.position = t.alignment = QvGePoint3d(1, 2, 3);
             t.height = t.rotation = t.widthFactor = t.oblique = t.thickness = 0.125;
             t.horzMode = t.vertMode = 0;
             t.mirrorX = t.mirrorY = true;
             t.text.clear();
             t.extra = nullptr;
             t.ownerIndex = 0;
         }},
        {"a paragraph's contents and frame", EntityKind::MText,
         [](QvDbImpObject& r) {
             qvsim::MTextRecord& m = qvsim::asMTextRecord(r);
             m.contents = L"First\\PSecond";
             m.direction = QvGeVector3d(-0.0, 1.0, 0.0);
             m.attachment = 5;
         }},
        {"a block reference's attributes", EntityKind::BlockReference,
         [](QvDbImpObject& r) {
             qvsim::asInsertRecord(r).attributes = {3, 4, 5};
             qvsim::asInsertRecord(r).scale.y = -1.0;
         }},
        {"a line's end", EntityKind::Line, [](QvDbImpObject& r) { qvsim::asLineRecord(r).end.x = -0.0; }},
        {"an opaque entity's type", EntityKind::Opaque,
         [](QvDbImpObject& r) { qvsim::asOpaqueRecord(r).typeName = L"CIRCLE"; }},
    };
    // All in one journal, so that the entries' places and the side tables' numbers
    // follow on from each other too.
    UndoJournal got, want;
    std::uint32_t index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QvDbImpObject> earlier =
            qvsim::isSingleLineText(c.kind) ? oddText(c.kind) : qvsim::newRecord(c.kind);
        std::unique_ptr<QvDbImpObject> now = earlier->cloneState();
        c.change(*now);
        qvsim::journalDifferences(got, index, *earlier, *now);
        referenceDifferences(want, index, *earlier, *now);
        expectSameJournal(got, want);
        ++index;
    }
    EXPECT_EQ(got.entryStarts.size(), std::size(cases) - 1) << "every case but the first differs";
}

// The copy undo keeps takes what is compared, kind included, over storage that held
// another record of the same class.
TEST(JournalEntries, AKeptCopyComparesEqualToItsRecord)
{
    const EntityKind kinds[] = {EntityKind::Text, EntityKind::AttributeDefinition, EntityKind::Attribute,
                                EntityKind::MText, EntityKind::RText, EntityKind::BlockReference,
                                EntityKind::Line, EntityKind::Opaque};
    for (EntityKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::unique_ptr<QvDbImpObject> record =
            qvsim::isSingleLineText(kind) ? oddText(kind) : qvsim::newRecord(kind);
        record->erased = true;
        record->normal = QvGeVector3d(-0.0, 0.0, 1.0);
        // Storage of the same class that held another kind's state (an attribute's
        // copy reused for a text), or just the defaults.
        std::unique_ptr<QvDbImpObject> storage = qvsim::isSingleLineText(kind)
                                                     ? oddText(kind == EntityKind::Text ? EntityKind::Attribute
                                                                                        : EntityKind::Text)
                                                     : qvsim::newRecord(kind);
        qvsim::copyStateFields(*storage, *record);
        EXPECT_EQ(storage->kind, record->kind);
        UndoJournal j, reference;
        qvsim::journalDifferences(j, 1, *storage, *record);
        EXPECT_TRUE(j.entryStarts.empty());
        referenceDifferences(reference, 1, *storage, *record);  // not only by the host's own compare
        EXPECT_TRUE(reference.entryStarts.empty());
    }
}

// Type and layer names answered inline are the kinds' own names, each ending at its
// terminating zero; an opaque entity's name as far as a C string of it reaches.
TEST(RecordNames, TypeAndLayerNamesAreTheKindsAndTheTablesOwn)
{
    const std::pair<EntityKind, const wchar_t*> kinds[] = {
        {EntityKind::Text, L"TEXT"},   {EntityKind::AttributeDefinition, L"ATTDEF"},
        {EntityKind::Attribute, L"ATTRIB"}, {EntityKind::MText, L"MTEXT"},
        {EntityKind::RText, L"RTEXT"}, {EntityKind::BlockReference, L"INSERT"},
        {EntityKind::Line, L"LINE"}};
    for (const auto& [kind, name] : kinds) {
        auto r = qvsim::newRecord(kind);
        const std::wstring_view view = qvsim::typeNameViewOf(*r);
        EXPECT_EQ(view, name);
        EXPECT_EQ(view.data()[view.size()], L'\0');
        EXPECT_EQ(std::wstring_view(qvsim::kindName(kind)), name);
        // The same characters; not always the same storage, which on Windows each module
        // holds a copy of.
        EXPECT_EQ(std::wstring_view(qvsim::typeNameOf(*r)), view);
    }
    auto opaque = qvsim::newRecord(EntityKind::Opaque);
    qvsim::asOpaqueRecord(*opaque).typeName = std::wstring(L"CIR\0CLE", 7);
    EXPECT_EQ(qvsim::typeNameViewOf(*opaque), L"CIR");
    opaque->layer = nullptr;
    EXPECT_EQ(opaque->layerName(), L"");
    opaque->layer = qvsim::internName(L"NOTES");
    EXPECT_EQ(&opaque->layerName(), opaque->layer);
}

// ---- transforms: the one-step scale or move of a text against the check and the
// change made apart ----

struct NamedMatrix {
    const char* name;
    QvGeMatrix3d m;
};

QvGeMatrix3d withEntry(QvGeMatrix3d m, int r, int c, double v)
{
    m.entry[r][c] = v;
    return m;
}

std::vector<NamedMatrix> matrices()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QvGePoint3d base(1.0, 2.0, 0.0);
    QvGeMatrix3d move = QvGeMatrix3d::translation(QvGeVector3d(0.5, -0.25, 3.0));
    QvGeMatrix3d negativeZeros = move;
    negativeZeros.entry[0][1] = negativeZeros.entry[1][0] = negativeZeros.entry[2][1] = -0.0;
    return {
        {"identity", QvGeMatrix3d()},
        {"a move", move},
        {"a move with negative zeros", negativeZeros},
        {"a move out past the largest double", QvGeMatrix3d::translation(QvGeVector3d(1.7e308, 0, 0))},
        {"a move by infinity", withEntry(move, 0, 3, inf)},
        {"a move by NaN", withEntry(move, 1, 3, nan)},
        {"scale 2", QvGeMatrix3d::scaling(2.0, base)},
        {"scale 0.5 about the origin", QvGeMatrix3d::scaling(0.5, QvGePoint3d::kOrigin)},
        {"scale 1e-5, singular", QvGeMatrix3d::scaling(1e-5, base)},
        {"a singular scale with an endless move", withEntry(QvGeMatrix3d::scaling(1e-5, base), 2, 3, inf)},
        {"scale 1e-4, at the edge", QvGeMatrix3d::scaling(1e-4, base)},
        {"scale just above 1e-4", QvGeMatrix3d::scaling(1.0000001e-4, base)},
        {"scale 1e102", QvGeMatrix3d::scaling(1e102, base)},
        {"scale 1e103, its determinant past the largest double", QvGeMatrix3d::scaling(1e103, base)},
        {"scale with a moved base of negative zeros", QvGeMatrix3d::scaling(3.0, QvGePoint3d(-0.0, -0.0, -0.0))},
        {"an infinite diagonal", withEntry(withEntry(withEntry(QvGeMatrix3d(), 0, 0, inf), 1, 1, inf), 2, 2, inf)},
        {"a NaN diagonal", withEntry(QvGeMatrix3d(), 0, 0, nan)},
        {"not affine", withEntry(move, 3, 0, 1.0)},
        {"a bottom corner of 2", withEntry(QvGeMatrix3d::scaling(2.0, base), 3, 3, 2.0)},
        {"a mirror", QvGeMatrix3d::scaling(-2.0, base)},
        {"a turn", QvGeMatrix3d::rotation(0.5, QvGeVector3d::kZAxis, base)},
        {"uneven", withEntry(QvGeMatrix3d(), 1, 1, 2.0)},
    };
}

TEST(TextTransforms, AScaleOrMoveInOneStepIsTheCheckThenTheChange)
{
    std::vector<std::unique_ptr<QvDbImpObject>> records;
    records.push_back(oddText(EntityKind::Text));
    records.push_back(oddText(EntityKind::AttributeDefinition));
    records.push_back(oddText(EntityKind::Attribute));
    records.push_back(qvsim::newRecord(EntityKind::Text));  // at the origin, upright
    {
        auto far = oddText();
        qvsim::asTextRecord(*far).position = QvGePoint3d(1.7e308, -1.7e308, 0.0);
        qvsim::asTextRecord(*far).thickness = 1e307;
        records.push_back(std::move(far));
    }
    {
        auto thick = oddText(EntityKind::Attribute);
        qvsim::asTextRecord(*thick).thickness = -1e307;  // only its thickness overflows when scaled
        qvsim::asTextRecord(*thick).position.z = 0.0;
        records.push_back(std::move(thick));
    }
    records.push_back(qvsim::newRecord(EntityKind::MText));
    records.push_back(qvsim::newRecord(EntityKind::Line));
    for (const NamedMatrix& nm : matrices()) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(std::string(nm.name) + ", record " + std::to_string(i));
            std::unique_ptr<QvDbImpObject> oneStep = records[i]->cloneState();
            std::unique_ptr<QvDbImpObject> apart = records[i]->cloneState();
            const Qvhx::ErrorStatus got = qvsim::transformIfAccepted(*oneStep, nm.m);
            const Qvhx::ErrorStatus want = qvsim::checkTransform(*apart, nm.m);
            if (want == Qvhx::eOk)
                qvsim::transformRecord(*apart, nm.m);
            EXPECT_EQ(got, want);
            UndoJournal j;
            referenceDifferences(j, 1, *apart, *oneStep);
            EXPECT_TRUE(j.entryStarts.empty()) << "a field differs in its bits";
        }
    }
}

// ---- opens ----

// The drawing as its file would hold it: two states to the byte are the same drawing.
std::string savedText(const qvsim::Database& db)
{
    std::string text, error;
    return qvsim::saveDrawingString(db, text, error) ? text : "not saved: " + error;
}

class OpenShortcuts : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    std::string drawing() { return savedText(db()); }
    // The command just finished undoes to `original` and redoes to what it made, twice.
    void expectUndoneAndRedoneWhole(const std::string& original)
    {
        const std::string after = drawing();
        ASSERT_NE(after, original);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(qvsim::undoLastCommand(db()));
            EXPECT_EQ(drawing(), original) << round;
            ASSERT_TRUE(qvsim::redoLastUndone(db()));
            EXPECT_EQ(drawing(), after) << round;
        }
    }
};

// A class-filtered open answers what walking up from the record's class answers: the
// entity class for every kind, other classes only for their own kinds.
TEST_F(OpenShortcuts, AClassFilterAnswersWhatTheClassWalkAnswers)
{
    static QvRxClass* const otherEntity = new QvRxClass(L"OTHERENTITY", QvDbEntity::desc());
    const QvRxClass* classes[] = {QvDbEntity::desc(), QvDbObject::desc(),   QvRxObject::desc(),
                                  QvDbText::desc(),   QvDbMText::desc(),    QvDbAttribute::desc(),
                                  QvDbLine::desc(),   QvDbBlockReference::desc(), otherEntity};
    for (const char* handle : {"1A", "20", "51", "30", "40", "50", "60"}) {
        const QvDbImpObject& rec = *qvsim::resolveObjectId(idOf(handle));
        for (const QvRxClass* cls : classes) {
            const std::wstring_view name = cls->name();
            SCOPED_TRACE(std::string(handle) + " as " + std::string(name.begin(), name.end()));
            const bool derived = qvsim::classForKind(rec.kind)->isDerivedFrom(cls);
            QvDbObject* obj = nullptr;
            const Qvhx::ErrorStatus es = qvdbOpenObject(obj, idOf(handle), cls, QvDb::kForRead);
            EXPECT_EQ(es, derived ? Qvhx::eOk : Qvhx::eNotThatKindOfClass);
            EXPECT_EQ(obj != nullptr, derived);
            if (obj)
                obj->close();
        }
    }
    expectNothingHeld();
}

// Opens are answered in few steps unless something stands in the way: every case
// that turns aside must answer what the rules say, and the quick one must count as the
// rules count (readers, open objects, the drawing's opens, fault calls).
TEST_F(OpenShortcuts, QuickOpensAnswerAsTheRulesDo)
{
    const QvDbObjectId text = idOf("1A");
    QvDbImpObject& rec = *qvsim::resolveObjectId(text);
    auto openOnce = [&](QvDbObjectId id, QvDb::OpenMode mode, bool erased = false) {
        QvDbObject* obj = nullptr;
        const Qvhx::ErrorStatus es = qvdbOpenObject(obj, id, mode, erased);
        EXPECT_EQ(obj != nullptr, es == Qvhx::eOk);
        if (obj)
            obj->close();
        return es;
    };
    auto openAs = [&](const QvRxClass* cls) {
        QvDbObject* obj = nullptr;
        const Qvhx::ErrorStatus es = qvdbOpenObject(obj, text, cls, QvDb::kForRead);
        EXPECT_EQ(obj != nullptr, es == Qvhx::eOk);
        if (obj)
            obj->close();
        return es;
    };

    EXPECT_EQ(openOnce(QvDbObjectId::kNull, QvDb::kForRead), Qvhx::eNullObjectId);
    EXPECT_EQ(openOnce(text, QvDb::kForNotify), Qvhx::eNotImplemented);
    EXPECT_EQ(openOnce(text, static_cast<QvDb::OpenMode>(7)), Qvhx::eInvalidInput);
    EXPECT_EQ(openAs(nullptr), Qvhx::eInvalidInput);
    EXPECT_EQ(openAs(QvDbMText::desc()), Qvhx::eNotThatKindOfClass);
    EXPECT_EQ(openAs(QvDbEntity::desc()), Qvhx::eOk);

    db().setErased(rec, true);
    EXPECT_EQ(openOnce(text, QvDb::kForRead), Qvhx::eWasErased);
    EXPECT_EQ(openOnce(text, QvDb::kForRead, true), Qvhx::eOk);
    db().setErased(rec, false);

    QvDbObject* writer = nullptr;
    ASSERT_EQ(qvdbOpenObject(writer, text, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(openOnce(text, QvDb::kForRead), Qvhx::eWasOpenedForWrite);
    EXPECT_EQ(openAs(QvDbEntity::desc()), Qvhx::eWasOpenedForWrite);
    writer->close();

    // Readers up to the most, counted as they come.
    std::vector<QvDbObject*> readers;
    const std::int64_t opensBefore = db().openCount;
    for (int i = 0; i < qvsim::OpenState::kMaxReaders; ++i) {
        QvDbObject* obj = nullptr;
        ASSERT_EQ(qvdbOpenObject(obj, text, i % 2 ? QvDbEntity::desc() : QvDbText::desc(), QvDb::kForRead),
                  Qvhx::eOk);
        readers.push_back(obj);
    }
    EXPECT_EQ(rec.id.open.readers, qvsim::OpenState::kMaxReaders);
    EXPECT_EQ(db().openCount, opensBefore + qvsim::OpenState::kMaxReaders);
    EXPECT_EQ(qvsim::accounting().openObjects, qvsim::OpenState::kMaxReaders);
    EXPECT_EQ(openOnce(text, QvDb::kForRead), Qvhx::eAtMaxReaders);
    for (QvDbObject* obj : readers)
        obj->close();
    EXPECT_EQ(db().openCount, opensBefore);

    // A record that was never opened has no wrapper yet.
    auto fresh = qvsim::newRecord(EntityKind::Line);
    QvDbImpObject* added = db().appendToModelSpace(std::move(fresh));
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->id.wrapper, nullptr);
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, qvsim::objectIdOf(*added), QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(obj, added->id.wrapper);
    obj->close();

    // Opens for write: refused while read, while written, on a locked layer; counted once.
    QvDbObject* reader = nullptr;
    ASSERT_EQ(qvdbOpenObject(reader, text, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(openOnce(text, QvDb::kForWrite), Qvhx::eWasOpenedForRead);
    reader->close();
    ASSERT_EQ(qvdbOpenObject(writer, text, QvDbEntity::desc(), QvDb::kForWrite), Qvhx::eOk);
    EXPECT_TRUE(writer->isWriteEnabled());
    EXPECT_EQ(db().openCount, opensBefore + 1);
    EXPECT_EQ(openOnce(text, QvDb::kForWrite), Qvhx::eWasOpenedForWrite);
    writer->close();
    EXPECT_EQ(openOnce(idOf("1E"), QvDb::kForRead), Qvhx::eOk);  // it has its wrapper from now on
    EXPECT_EQ(openOnce(idOf("1E"), QvDb::kForWrite), Qvhx::eOnLockedLayer);

    // Counted while faults count, and refused when armed.
    qvsim::countFaultCalls();
    EXPECT_EQ(openOnce(text, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(openAs(QvDbEntity::desc()), Qvhx::eOk);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::OpenForRead), 2);
    EXPECT_EQ(openOnce(text, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::OpenForWrite), 1);
    qvsim::armFault(qvsim::Fault::OpenForRead, 2);
    EXPECT_EQ(openOnce(text, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(openAs(QvDbEntity::desc()), Qvhx::eWasOpenedForWrite) << "the armed call fails as a refused read";
    qvsim::disarmFaults();
    expectNothingHeld();
}

// Records hold the tables' own spellings; a name of another spelling (a record edited by
// the host's own code, say) is still found by its characters, and a locked layer of any
// spelling still refuses a write.
TEST_F(OpenShortcuts, LayersAndStylesOfAnotherSpellingAreFoundByTheirCharacters)
{
    ASSERT_GE(db().layers().size(), 3u);
    EXPECT_EQ(db().layerOf(db().layers()[1].name), &db().layers()[1]);
    EXPECT_EQ(db().layerOf(qvsim::internName(L"notes")), &db().layers()[1]);
    EXPECT_EQ(db().layerOf(nullptr), nullptr);
    EXPECT_EQ(db().layerOf(qvsim::internName(L"NO SUCH LAYER")), nullptr);
    EXPECT_EQ(db().styleOf(qvsim::internName(L"narrow")), &db().styles()[1]);
    EXPECT_EQ(db().styleOf(nullptr), nullptr);

    QvDbImpObject& rec = *qvsim::resolveObjectId(idOf("1A"));
    rec.layer = qvsim::internName(L"locked");
    QvDbObject* obj = nullptr;
    EXPECT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForWrite), Qvhx::eOnLockedLayer);
    rec.layer = qvsim::internName(L"Notes");
    ASSERT_EQ(qvdbOpenObject(obj, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    obj->close();
    expectNothingHeld();
}

// Undo holds the copy made last apart from the others: objects open for write at the
// same time, a block reference whose attributes are copied while it is open, and an
// object copied again after it was compacted must all come back whole.
TEST_F(OpenShortcuts, ObjectsOpenForWriteTogetherComeBackWhole)
{
    const std::string original = drawing();
    qvsim::beginCommand(db(), L"TOGETHER");
    QvDbText* a = nullptr;
    QvDbText* b = nullptr;
    QvDbEntity* insert = nullptr;
    ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(b, idOf("1B"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(insert, idOf("50"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(a->setTextString(L"first of three"), Qvhx::eOk);
    ASSERT_EQ(b->setHeight(7.0), Qvhx::eOk);
    ASSERT_EQ(insert->transformBy(QvGeMatrix3d::scaling(2.0, QvGePoint3d(1, 1, 0))), Qvhx::eOk);
    b->close();  // closed first though opened second
    insert->close();
    ASSERT_EQ(b->isWriteEnabled(), false);
    ASSERT_EQ(a->setRotation(1.0), Qvhx::eOk);
    a->close();
    // Each copy waited only until the next object was closed: the second text and the
    // block reference are compacted, the first text and the attributes still wait.
    EXPECT_EQ(db().undoState().active->entryStarts.size(), 2u);
    EXPECT_EQ(db().undoState().active->heldCopies(), 3u);
    // The first again, after another object was copied and compacted.
    ASSERT_EQ(qvdbOpenObject(b, idOf("1B"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(a->setHeight(0.5), Qvhx::eOk);
    a->close();
    b->close();  // opened for write and closed unchanged
    ASSERT_TRUE(qvsim::endCommand(db()));
    expectUndoneAndRedoneWhole(original);
    // Opened for write and closed unchanged, two at a time: nothing to undo.
    qvsim::beginCommand(db(), L"NOTHING");
    ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(qvdbOpenObject(b, idOf("1B"), QvDb::kForWrite), Qvhx::eOk);
    a->close();
    b->close();
    EXPECT_FALSE(qvsim::endCommand(db()));
    expectNothingHeld();
}

// A text closed again while its copy waits (the move back after a change) is left as it
// was; once another object was opened for write it is copied and compared anew.
TEST_F(OpenShortcuts, ATextReopenedAfterItsChangeComesBackWhole)
{
    const std::string original = drawing();
    qvsim::beginCommand(db(), L"AGAIN");
    const UndoJournal& j = *db().undoState().active;
    QvDbText* a = nullptr;
    QvDbText* b = nullptr;
    const QvGeMatrix3d move = QvGeMatrix3d::translation(QvGeVector3d(0.25, -0.0, 3.0));
    ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    ASSERT_EQ(a->setHorizontalMode(QvDb::kTextCenter), Qvhx::eOk);
    a->close();
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(a->transformBy(move), Qvhx::eOk);
        a->close();
        EXPECT_EQ(j.waiting, qvsim::resolveObjectId(idOf("1A"))->id.index);
        EXPECT_EQ(j.heldCopies(), 1u);
        EXPECT_TRUE(j.entryStarts.empty());
    }
    ASSERT_EQ(qvdbOpenObject(b, idOf("1B"), QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(j.entryStarts.size(), 1u) << "the first text is compacted once another is opened";
    ASSERT_EQ(b->setHeight(7.0), Qvhx::eOk);
    b->close();
    ASSERT_EQ(qvdbOpenObject(a, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(j.entryStarts.size(), 2u);
    ASSERT_EQ(a->transformBy(move), Qvhx::eOk);
    a->close();
    ASSERT_TRUE(qvsim::endCommand(db()));
    expectUndoneAndRedoneWhole(original);
    expectNothingHeld();
}

}  // namespace
