// Class tests, class-filtered opens and closes answer what the plain rules answer: a class
// test as the walk up the parents, an open as the rules in their order, whatever opens
// came before it, a close as its checks in their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_access.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/opaque_entity.h"
#include "hostsim/faults/faults.h"
#include "tests/support/host_fixture.h"

namespace {

// The class test as it was first made: up the parents, one at a time.
bool derivesByWalk(const QvRxClass* cls, const QvRxClass* other)
{
    if (!other)
        return false;
    for (const QvRxClass* c = cls; c; c = c->myParent())
        if (c == other)
            return true;
    return false;
}

std::string nameOf(const QvRxClass* cls)
{
    if (!cls)
        return "null";
    const std::wstring name = cls->name();
    return std::string(name.begin(), name.end());
}

// Every host class, and classes a module could make: a chain far deeper than any host
// class, and enough siblings that some share a mark with a class they do not derive from.
// Kept for the process, as descriptors are.
std::vector<const QvRxClass*> classesToTry()
{
    static const auto* all = new std::vector<const QvRxClass*>([] {
        std::vector<const QvRxClass*> v = {QvRxObject::desc(),
                                           QvRxClass::desc(),
                                           QvDbObject::desc(),
                                           QvDbEntity::desc(),
                                           QvDbText::desc(),
                                           QvDbAttributeDefinition::desc(),
                                           QvDbAttribute::desc(),
                                           QvDbMText::desc(),
                                           QvDbBlockReference::desc(),
                                           QvDbLine::desc(),
                                           QvDbAnnotativeObjectPE::desc(),
                                           QvDbObjectIterator::desc(),
                                           qvsim::rtextClass(),
                                           qvsim::opaqueClass(L"CIRCLE")};
        QvRxClass* deep = QvDbAttribute::desc();
        for (int i = 0; i < 13; ++i) {
            deep = new QvRxClass((L"DEEP" + std::to_wstring(i)).c_str(), deep);
            v.push_back(deep);
        }
        for (int i = 0; i < 150; ++i)
            v.push_back(new QvRxClass((L"SIBLING" + std::to_wstring(i)).c_str(), i % 2 ? QvDbMText::desc() : deep));
        v.push_back(new QvRxClass(L"ROOT", nullptr));
        return v;
    }());
    return *all;
}

TEST(ClassTests, EveryPairAnswersAsTheWalkUpTheParents)
{
    const std::vector<const QvRxClass*> classes = classesToTry();
    int derived = 0;
    for (const QvRxClass* cls : classes) {
        for (const QvRxClass* other : classes) {
            const bool want = derivesByWalk(cls, other);
            derived += want;
            ASSERT_EQ(cls->isDerivedFrom(other), want) << nameOf(cls) << " from " << nameOf(other);
        }
        EXPECT_FALSE(cls->isDerivedFrom(nullptr)) << nameOf(cls);
    }
    EXPECT_GT(derived, static_cast<int>(classes.size())) << "the table holds parents as well as selves";
}

// The other class is compared, never read: a pointer that is no class is simply not a
// parent, and one next to a class is a parent only if a class of the chain stands there
// (the heap may place a class's parent just past it).
TEST(ClassTests, APointerThatIsNoClassIsNoParent)
{
    const std::uint64_t words[8] = {};
    for (const QvRxClass* cls : classesToTry())
        for (int i = 0; i < 8; ++i) {
            const auto* bogus = reinterpret_cast<const QvRxClass*>(&words[i]);
            EXPECT_FALSE(cls->isDerivedFrom(bogus)) << nameOf(cls);
            const auto* beside = reinterpret_cast<const QvRxClass*>(reinterpret_cast<std::uintptr_t>(cls) + 16 * (i + 1));
            EXPECT_EQ(cls->isDerivedFrom(beside), derivesByWalk(cls, beside)) << nameOf(cls);
        }
}

// Descriptors made once, with the names and parents they always had; isA and isKindOf
// answer them.
TEST(ClassTests, DescriptorsKeepTheirNamesAndParents)
{
    struct Case {
        const QvRxClass* cls;
        const wchar_t* name;
        const QvRxClass* parent;
    };
    const Case cases[] = {
        {QvRxObject::desc(), L"QvRxObject", nullptr},
        {QvRxClass::desc(), L"QvRxClass", QvRxObject::desc()},
        {QvDbObject::desc(), L"QvDbObject", QvRxObject::desc()},
        {QvDbEntity::desc(), L"QvDbEntity", QvDbObject::desc()},
        {QvDbText::desc(), L"QvDbText", QvDbEntity::desc()},
        {QvDbAttributeDefinition::desc(), L"QvDbAttributeDefinition", QvDbText::desc()},
        {QvDbAttribute::desc(), L"QvDbAttribute", QvDbText::desc()},
        {QvDbMText::desc(), L"QvDbMText", QvDbEntity::desc()},
        {QvDbBlockReference::desc(), L"QvDbBlockReference", QvDbEntity::desc()},
        {QvDbLine::desc(), L"QvDbLine", QvDbEntity::desc()},
        {qvsim::rtextClass(), L"RTEXT", QvDbEntity::desc()},
        {QvRxDictionary::desc(), L"QvRxDictionary", QvRxObject::desc()},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.cls, nullptr);
        EXPECT_EQ(std::wstring(c.cls->name()), c.name);
        EXPECT_EQ(c.cls->myParent(), c.parent) << nameOf(c.cls);
        EXPECT_EQ(c.cls->isA(), QvRxClass::desc());
    }
    EXPECT_EQ(QvDbEntity::desc()->getX(QvDbAnnotativeObjectPE::desc()) != nullptr, true);
    QvDbMText paragraph;
    EXPECT_EQ(paragraph.isA(), QvDbMText::desc());
    EXPECT_TRUE(paragraph.isKindOf(QvDbEntity::desc()));
    EXPECT_FALSE(paragraph.isKindOf(QvDbText::desc()));
}

// ---- opens ----

class OpenClassShortcuts : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
        auto opaque = qvsim::newRecord(qvsim::EntityKind::Opaque);
        qvsim::asOpaqueRecord(*opaque).typeName = L"CIRCLE";
        opaque->layer = db().layers()[0].name;
        m_opaque = qvsim::objectIdOf(*db().appendToModelSpace(std::move(opaque)));
    }
    QvDbObjectId m_opaque;
};

// How a record stands when it is opened.
enum class Standing { Plain, Erased, OpenForRead, OpenForWrite, AtMostReaders, FaultsCounted };

const char* standingName(Standing s)
{
    switch (s) {
    case Standing::Plain: return "plain";
    case Standing::Erased: return "erased";
    case Standing::OpenForRead: return "open for read";
    case Standing::OpenForWrite: return "open for write";
    case Standing::AtMostReaders: return "at most readers";
    case Standing::FaultsCounted: return "faults counted";
    }
    return "?";
}

// The rules of an open in their order, as the host first checked them.
Qvhx::ErrorStatus byTheRules(const QvDbImpObject& rec, const QvRxClass* cls, bool classForm, QvDb::OpenMode mode,
                             bool openErased)
{
    if (classForm && !cls)
        return Qvhx::eInvalidInput;
    if (rec.erased && !openErased)
        return Qvhx::eWasErased;
    if (mode == QvDb::kForNotify)
        return Qvhx::eNotImplemented;
    if (mode != QvDb::kForRead && mode != QvDb::kForWrite)
        return Qvhx::eInvalidInput;
    if (cls && !derivesByWalk(qvsim::classForKind(rec.kind), cls))
        return Qvhx::eNotThatKindOfClass;
    const qvsim::OpenState& st = rec.id.open;
    if (st.writer)
        return Qvhx::eWasOpenedForWrite;
    if (mode == QvDb::kForWrite) {
        if (st.readers > 0)
            return Qvhx::eWasOpenedForRead;
        const qvsim::Layer* layer = rec.id.db->layerOf(rec.layer);
        return layer && layer->locked ? Qvhx::eOnLockedLayer : Qvhx::eOk;
    }
    return st.readers >= qvsim::OpenState::kMaxReaders ? Qvhx::eAtMaxReaders : Qvhx::eOk;
}

// Every kind, every class and form, every mode, in every standing, each open made three
// times in a row (the first may find what the later ones take a shorter way to): the
// answer, the object and every count as the rules give them.
TEST_F(OpenClassShortcuts, EveryOpenAnswersAsTheRulesInTheirOrder)
{
    std::vector<const QvRxClass*> classes = {nullptr};
    for (const QvRxClass* cls : classesToTry())
        if (classes.size() < 32)
            classes.push_back(cls);
    const QvDbObjectId ids[] = {idOf("1A"), idOf("1E"), idOf("20"), idOf("51"), idOf("30"),
                                idOf("40"), idOf("50"), idOf("60"), m_opaque};
    const QvDb::OpenMode modes[] = {QvDb::kForRead, QvDb::kForWrite, QvDb::kForNotify, static_cast<QvDb::OpenMode>(7)};
    const Standing standings[] = {Standing::Plain,        Standing::Erased,        Standing::OpenForRead,
                                  Standing::OpenForWrite, Standing::AtMostReaders, Standing::FaultsCounted};
    // Ids that name no record: the null id, an index past the drawing's records, a serial no
    // drawing has, and bits above the index.
    const QvDbObjectId known = idOf("1A");
    const QvDbObjectId nameless[] = {QvDbObjectId(), QvDbObjectId(known.asUInt64() + 100000),
                                     QvDbObjectId(known.asUInt64() + (std::uint64_t{77} << 40)),
                                     QvDbObjectId(known.asUInt64() | (std::uint64_t{1} << 39))};
    for (const QvDbObjectId id : nameless)
        for (const QvRxClass* cls : classes)
            for (const bool classForm : {false, true})
                for (const QvDb::OpenMode mode : modes) {
                    QvDbObject* obj = reinterpret_cast<QvDbObject*>(&db());
                    const Qvhx::ErrorStatus es = classForm ? qvdbOpenObject(obj, id, cls, mode) : qvdbOpenObject(obj, id, mode);
                    const Qvhx::ErrorStatus want = classForm && !cls ? Qvhx::eInvalidInput
                                                   : id.isNull()     ? Qvhx::eNullObjectId
                                                                     : Qvhx::eUnknownHandle;
                    EXPECT_EQ(es, want) << id.asUInt64() << " as " << nameOf(cls) << ", mode " << mode;
                    EXPECT_EQ(obj, nullptr);
                }
    int opened = 0;
    for (const Standing standing : standings)
        for (const QvDbObjectId id : ids) {
            QvDbImpObject& rec = *qvsim::resolveObjectId(id);
            std::vector<QvDbObject*> held;
            auto hold = [&](QvDb::OpenMode mode, int times) {
                for (int i = 0; i < times; ++i) {
                    QvDbObject* obj = nullptr;
                    ASSERT_EQ(qvdbOpenObject(obj, id, mode), Qvhx::eOk);
                    held.push_back(obj);
                }
            };
            if (standing == Standing::Erased)
                db().setErased(rec, true);
            if (standing == Standing::OpenForRead)
                hold(QvDb::kForRead, 1);
            if (standing == Standing::OpenForWrite && id != idOf("1E") && id != m_opaque)
                hold(QvDb::kForWrite, 1);
            if (standing == Standing::AtMostReaders)
                hold(QvDb::kForRead, qvsim::OpenState::kMaxReaders);
            if (standing == Standing::FaultsCounted)
                qvsim::countFaultCalls();
            for (const QvRxClass* cls : classes)
                for (const bool classForm : {false, true}) {
                    if (!classForm && cls)
                        continue;
                    for (const QvDb::OpenMode mode : modes)
                        for (const bool openErased : {false, true}) {
                            const Qvhx::ErrorStatus want = byTheRules(rec, cls, classForm, mode, openErased);
                            for (int again = 0; again < 3; ++again) {
                                SCOPED_TRACE(std::string(standingName(standing)) + ", " + nameOf(qvsim::classForKind(rec.kind)) +
                                             " as " + (classForm ? nameOf(cls) : "no class") + ", mode " +
                                             std::to_string(mode) + (openErased ? ", erased too" : "") + ", time " +
                                             std::to_string(again));
                                const std::int64_t opensBefore = db().openCount;
                                const std::int64_t objectsBefore = qvsim::accounting().openObjects;
                                const qvsim::OpenState before = rec.id.open;
                                QvDbObject* obj = reinterpret_cast<QvDbObject*>(&rec);
                                const Qvhx::ErrorStatus es = classForm ? qvdbOpenObject(obj, id, cls, mode, openErased)
                                                                       : qvdbOpenObject(obj, id, mode, openErased);
                                ASSERT_EQ(es, want);
                                if (es != Qvhx::eOk) {
                                    EXPECT_EQ(obj, nullptr);
                                    EXPECT_EQ(db().openCount, opensBefore);
                                    EXPECT_EQ(qvsim::accounting().openObjects, objectsBefore);
                                    EXPECT_EQ(rec.id.open.readers, before.readers);
                                    EXPECT_EQ(rec.id.open.writer, before.writer);
                                    continue;
                                }
                                ++opened;
                                ASSERT_EQ(obj, rec.id.wrapper);
                                EXPECT_EQ(db().openCount, opensBefore + 1);
                                EXPECT_EQ(qvsim::accounting().openObjects, objectsBefore + 1);
                                EXPECT_EQ(rec.id.open.readers, before.readers + (mode == QvDb::kForRead));
                                EXPECT_EQ(rec.id.open.writer, mode == QvDb::kForWrite);
                                ASSERT_EQ(obj->close(), Qvhx::eOk);
                                EXPECT_EQ(db().openCount, opensBefore);
                                EXPECT_EQ(rec.id.open.readers, before.readers);
                                EXPECT_EQ(rec.id.open.writer, before.writer);
                            }
                        }
                }
            qvsim::disarmFaults();
            for (QvDbObject* obj : held)
                ASSERT_EQ(obj->close(), Qvhx::eOk);
            if (standing == Standing::Erased)
                db().setErased(rec, false);
        }
    EXPECT_GT(opened, 1000);
    expectNothingHeld();
}

// A class found for one kind is not taken for another: a paragraph asked for as a
// paragraph, then a text, an attribute and a line asked for as one.
TEST_F(OpenClassShortcuts, AClassFoundForOneKindIsNotTakenForAnother)
{
    struct Case {
        const char* handle;
        const QvRxClass* cls;
        Qvhx::ErrorStatus want;
    };
    const Case cases[] = {
        {"30", QvDbMText::desc(), Qvhx::eOk},           {"1A", QvDbMText::desc(), Qvhx::eNotThatKindOfClass},
        {"30", QvDbMText::desc(), Qvhx::eOk},           {"1A", QvDbText::desc(), Qvhx::eOk},
        {"20", QvDbText::desc(), Qvhx::eOk},            {"51", QvDbAttributeDefinition::desc(), Qvhx::eNotThatKindOfClass},
        {"20", QvDbAttributeDefinition::desc(), Qvhx::eOk}, {"51", QvDbAttributeDefinition::desc(), Qvhx::eNotThatKindOfClass},
        {"60", QvDbText::desc(), Qvhx::eNotThatKindOfClass}, {"30", QvDbText::desc(), Qvhx::eNotThatKindOfClass},
        {"40", QvDbMText::desc(), Qvhx::eNotThatKindOfClass}, {"40", qvsim::rtextClass(), Qvhx::eOk},
        {"1A", QvDbObject::desc(), Qvhx::eOk},          {"30", QvDbMText::desc(), Qvhx::eOk},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            for (const QvDb::OpenMode mode : {QvDb::kForRead, QvDb::kForWrite}) {
                SCOPED_TRACE(std::string(c.handle) + " as " + nameOf(c.cls) + (mode == QvDb::kForWrite ? " for write" : ""));
                QvDbObject* obj = nullptr;
                ASSERT_EQ(qvdbOpenObject(obj, idOf(c.handle), c.cls, mode), c.want);
                if (obj)
                    obj->close();
            }
    expectNothingHeld();
}

// The wrapper of each kind answers its interface class, as the class's own isA does.
TEST_F(OpenClassShortcuts, EveryWrapperAnswersItsKindsClass)
{
    for (const char* handle : {"1A", "20", "51", "30", "40", "50", "60"}) {
        QvDbObject* obj = nullptr;
        ASSERT_EQ(qvdbOpenObject(obj, idOf(handle), QvDb::kForRead), Qvhx::eOk);
        const QvRxClass* want = qvsim::classForKind(qvsim::resolveObjectId(idOf(handle))->kind);
        EXPECT_EQ(obj->isA(), want) << handle;
        EXPECT_EQ(obj->isA(), obj->isA()) << handle;
        EXPECT_TRUE(obj->isKindOf(want)) << handle;
        obj->close();
    }
    QvDbObject* obj = nullptr;
    ASSERT_EQ(qvdbOpenObject(obj, m_opaque, QvDb::kForRead), Qvhx::eOk);
    EXPECT_EQ(obj->isA(), qvsim::opaqueClass(L"CIRCLE"));
    obj->close();
    expectNothingHeld();
}

// ---- closes ----

// An object that names no record, as a module's own subclass can make one.
class NoRecord final : public QvDbEntity {
public:
    NoRecord() : QvDbEntity(nullptr) {}
};

// Every close in each of its ways, with no fault armed, while faults are counted, and
// with the close's fault armed (which ends the open as a close would, and says so when
// that close succeeds): the answer, and the counts given back.
TEST_F(OpenClassShortcuts, EveryCloseAnswersAsItsChecksInTheirOrder)
{
    const QvDbObjectId text = idOf("1A");
    QvDbImpObject& rec = *qvsim::resolveObjectId(text);
    for (const int faults : {0, 1, 2}) {
        SCOPED_TRACE(faults == 0 ? "no fault" : faults == 1 ? "faults counted" : "the close's fault armed");
        auto expectClose = [&](QvDbObject& obj, Qvhx::ErrorStatus unarmed) {
            if (faults == 1)
                qvsim::countFaultCalls();
            if (faults == 2)
                qvsim::armFault(qvsim::Fault::Close, 1);
            EXPECT_EQ(obj.close(), faults == 2 && unarmed == Qvhx::eOk ? Qvhx::eInjectedFault : unarmed);
            if (faults != 0) {
                EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::Close), 1);
            }
            qvsim::disarmFaults();
        };

        NoRecord none;
        expectClose(none, Qvhx::eNullObjectPointer);
        auto* loose = new QvDbText();
        expectClose(*loose, Qvhx::eNotInDatabase);
        delete loose;

        const std::int64_t opensBefore = db().openCount;
        QvDbObject* reader = nullptr;
        QvDbObject* second = nullptr;
        ASSERT_EQ(qvdbOpenObject(reader, text, QvDb::kForRead), Qvhx::eOk);
        ASSERT_EQ(qvdbOpenObject(second, text, QvDbText::desc(), QvDb::kForRead), Qvhx::eOk);
        expectClose(*second, Qvhx::eOk);
        EXPECT_EQ(rec.id.open.readers, 1);
        EXPECT_EQ(db().openCount, opensBefore + 1);
        expectClose(*reader, Qvhx::eOk);
        EXPECT_FALSE(rec.id.open.isOpen());
        expectClose(*reader, Qvhx::eWasNotOpenForRead);
        EXPECT_EQ(db().openCount, opensBefore);

        QvDbText* writer = nullptr;
        ASSERT_EQ(qvdbOpenObject(writer, text, QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(writer->setHeight(3.5 + faults), Qvhx::eOk);
        expectClose(*writer, Qvhx::eOk);
        EXPECT_FALSE(rec.id.open.isOpen());
        EXPECT_EQ(qvsim::asTextRecord(rec).height, 3.5 + faults) << "the change is kept";
        expectClose(*writer, Qvhx::eWasNotOpenForRead);
        EXPECT_EQ(db().openCount, opensBefore);
    }
    expectNothingHeld();
}

}  // namespace
