// An entity list taken back whole and handed out again, and one made from the pool's
// written-over nodes, is every byte the list a fresh, zeroed one gives; ids and names
// resolve as the plain bounds checks resolve them.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/accounting.h"
#include "hostsim/base/utf8.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "hostsim/db/resbuf_nodes.h"
#include "hostsim/faults/faults.h"
#include "tests/support/host_fixture.h"

namespace {

// One node as a module can read it: the code and the bytes after it up to the value,
// and the value's bytes, a string's pointer read as the characters it points to.
struct NodeImage {
    std::array<unsigned char, 8> codeWord;
    std::array<unsigned char, sizeof(QvResVal)> value;
    std::wstring text;
    bool operator==(const NodeImage&) const = default;
};

bool holdsString(short code) { return qvsim::resValueKind(code) == qvsim::ResValueKind::String; }

std::vector<NodeImage> imageOf(const resbuf* list)
{
    std::vector<NodeImage> out;
    for (const resbuf* n = list; n; n = n->rbnext) {
        NodeImage image{};
        std::memcpy(image.codeWord.data(), reinterpret_cast<const char*>(n) + sizeof(resbuf*), image.codeWord.size());
        std::memcpy(image.value.data(), &n->resval, image.value.size());
        if (holdsString(n->restype)) {
            std::memset(image.value.data(), 0, sizeof(wchar_t*));
            image.text = n->resval.rstring ? n->resval.rstring : L"(null)";
        }
        out.push_back(image);
    }
    return out;
}

// The bytes a node's kind leaves unused, zero as in a node zeroed before it was written.
std::size_t usedBytes(short code)
{
    switch (qvsim::resValueKind(code)) {
    case qvsim::ResValueKind::Real: return sizeof(double);
    case qvsim::ResValueKind::Point: return 3 * sizeof(double);
    case qvsim::ResValueKind::Short: return sizeof(short);
    case qvsim::ResValueKind::Long: return sizeof(std::int32_t);
    case qvsim::ResValueKind::String: return sizeof(wchar_t*);
    case qvsim::ResValueKind::Name: return 2 * sizeof(std::int64_t);
    default: return 0;
    }
}

void expectZeroedPastValues(const resbuf* list, const char* when)
{
    for (const resbuf* n = list; n; n = n->rbnext) {
        const auto* word = reinterpret_cast<const unsigned char*>(n) + sizeof(resbuf*);
        for (std::size_t i = sizeof(short); i < 8; ++i)
            ASSERT_EQ(word[i], 0) << when << ": group " << n->restype << " has a byte after its code";
        const auto* value = reinterpret_cast<const unsigned char*>(&n->resval);
        for (std::size_t i = usedBytes(n->restype); i < sizeof(QvResVal); ++i)
            ASSERT_EQ(value[i], 0) << when << ": group " << n->restype << " has a byte past its value";
    }
}

resbuf* nodeAt(resbuf* list, std::size_t i)
{
    while (i-- > 0 && list)
        list = list->rbnext;
    return list;
}

resbuf* lastOf(resbuf* list)
{
    while (list->rbnext)
        list = list->rbnext;
    return list;
}

resbuf* firstString(resbuf* list)
{
    for (resbuf* n = list->rbnext; n; n = n->rbnext)
        if (holdsString(n->restype))
            return n;
    return nullptr;
}

// Every byte a caller may write without owning a string: each value but a string's
// pointer, and the bytes after each code.
void scribble(resbuf* list)
{
    for (resbuf* n = list; n; n = n->rbnext) {
        const std::size_t from = holdsString(n->restype) ? sizeof(wchar_t*) : 0;
        std::memset(reinterpret_cast<char*>(&n->resval) + from, 0x5A, sizeof(QvResVal) - from);
        std::memset(reinterpret_cast<char*>(n) + sizeof(resbuf*) + sizeof(short), 0x5A, 8 - sizeof(short));
    }
}

// qvdbEntGet of the entity, its name asked for as a module asks.
resbuf* entityListOf(QvDbObjectId id)
{
    EntityName name = {0, 0};
    EXPECT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);
    return qvdbEntGet(name);
}

class EntityListReuse : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    resbuf* listOf(const char* handle) { return entityListOf(idOf(handle)); }
    // The entity's list as nodes fresh from the allocator give it: every node made
    // zeroed first, then written.
    std::vector<NodeImage> reference(const char* handle)
    {
        // Held meanwhile, so that the list kept whole for its shape, if any, is not the
        // one taken.
        resbuf* held = listOf(handle);
        // Nodes the pool gets back with every byte written, so that a list that left a
        // byte unwritten shows it; the pool hands them out again before any other.
        std::vector<resbuf*> dirty;
        for (int i = 0; i < 64; ++i) {
            dirty.push_back(qvutNewRb(Type3dPoint));
            std::memset(&dirty.back()->resval, 0x5A, sizeof(QvResVal));
        }
        for (resbuf* n : dirty)
            qvutRelRb(n);
        resbuf* list = listOf(handle);
        EXPECT_NE(list, nullptr) << handle;
        expectZeroedPastValues(list, "from written-over nodes");
        std::vector<NodeImage> image = imageOf(list);
        qvutRelRb(list);
        qvutRelRb(held);
        return image;
    }
};

// What a module may do to a list before it releases it; each list the host hands out
// after that, kept whole or not, is the list a fresh one is.
TEST_F(EntityListReuse, EveryListAfterAnyEditIsTheFreshList)
{
    const std::wstring longText(60, L'L');
    const double point[3] = {7, 8, 9};
    const struct {
        const char* what;
        std::function<resbuf*(resbuf*)> edit;  // answers the list to release
    } edits[] = {
        {"as given", [](resbuf* l) { return l; }},
        {"every value and code's spare bytes written", [](resbuf* l) { scribble(l); return l; }},
        {"a string's characters changed in place",
         [](resbuf* l) {
             firstString(l)->resval.rstring[0] = L'#';
             return l;
         }},
        {"a string put on the heap",
         [&](resbuf* l) {
             qvsim::setResString(firstString(l), longText);
             return l;
         }},
        {"a string taken away",
         [](resbuf* l) {
             firstString(l)->resval.rstring = nullptr;
             return l;
         }},
        {"a code changed",
         [](resbuf* l) {
             nodeAt(l, 3)->restype = 999;
             return l;
         }},
        {"the last code changed",
         [](resbuf* l) {
             lastOf(l)->restype = 211;
             return l;
         }},
        {"a node added",
         [](resbuf* l) {
             lastOf(l)->rbnext = qvutNewRb(TypeShort);
             return l;
         }},
        {"a list with a heap string added",
         [&](resbuf* l) {
             lastOf(l)->rbnext = qvutBuildList(1, longText.c_str(), 10, point, TypeNone);
             return l;
         }},
        {"cut after its fourth node, the tail released first",
         [](resbuf* l) {
             resbuf* fourth = nodeAt(l, 3);
             qvutRelRb(fourth->rbnext);
             fourth->rbnext = nullptr;
             return l;
         }},
        {"cut before its last node, the tail released after",
         [](resbuf* l) {
             resbuf* n = l;
             while (n->rbnext->rbnext)
                 n = n->rbnext;
             resbuf* tail = n->rbnext;
             n->rbnext = nullptr;
             qvutRelRb(l);
             return tail;
         }},
        {"its head released alone",
         [](resbuf* l) {
             resbuf* rest = l->rbnext;
             l->rbnext = nullptr;
             qvutRelRb(l);
             return rest;
         }},
    };
    auto check = [&](const char* handle) {
        SCOPED_TRACE(handle);
        const std::vector<NodeImage> fresh = reference(handle);
        ASSERT_GT(fresh.size(), 1u);
        EXPECT_EQ(fresh[1].text, std::wstring(qvsim::typeNameOf(*qvsim::resolveObjectId(idOf(handle)))))
            << "group 0 is the record's type name";
        for (const auto& e : edits) {
            SCOPED_TRACE(e.what);
            for (int round = 0; round < 2; ++round) {
                resbuf* list = listOf(handle);
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(imageOf(list), fresh);
                EXPECT_EQ(qvutRelRb(e.edit(list)), ResultNormal);
                expectNothingHeld();
            }
            // Two held at once are different nodes, and each the fresh list.
            resbuf* a = listOf(handle);
            resbuf* b = listOf(handle);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            for (resbuf* n = a; n; n = n->rbnext)
                for (resbuf* m = b; m; m = m->rbnext)
                    ASSERT_NE(n, m) << "a node in two lists";
            EXPECT_EQ(imageOf(a), fresh);
            EXPECT_EQ(imageOf(b), fresh);
            expectZeroedPastValues(a, "taken again");
            expectZeroedPastValues(b, "taken again");
            EXPECT_EQ(qvsim::accounting().resbufNodes, static_cast<std::int64_t>(2 * fresh.size()));
            qvutRelRb(b);
            qvutRelRb(a);
            expectNothingHeld();
        }
    };
    for (const char* handle : {"1A", "1B", "20", "51", "30", "40", "50", "60"})
        check(handle);
    // A kind the host does not model: the groups every kind has.
    loadFixture("tscale_elsewhere.json");
    check("C4");
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Bytes the allocator holds for the process, from the heap and mapped on their own.
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

// A string a module puts on the heap in any string group of a list is released with it,
// whichever way the list goes back. (The allocator's count shows it here; under the
// sanitizer build a string not released is reported as a leak.)
TEST_F(EntityListReuse, AHeapStringInAnyGroupIsReleasedWithTheList)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const std::wstring big(1 << 18, L'B');  // a megabyte: far more than anything else the release could free
    {
        const std::size_t before = heapInUse();
        const std::wstring probe = big;
        if (heapInUse() - before < big.size() * sizeof(wchar_t))
            GTEST_SKIP() << "the allocator keeps no count here (under valgrind, memcheck reports a string not released)";
    }
    for (const char* handle : {"1A", "20", "30", "40", "50", "60"}) {
        SCOPED_TRACE(handle);
        const std::size_t groups = reference(handle).size();
        for (std::size_t i = 0; i < groups; ++i) {
            resbuf* list = listOf(handle);
            ASSERT_NE(list, nullptr);
            resbuf* n = nodeAt(list, i);
            SCOPED_TRACE(n->restype);
            if (!holdsString(n->restype)) {
                // A node of a number or a point the module made a string of its own.
                n->restype = 1;
                qvsim::setResString(n, big);
                const std::size_t before = heapInUse();
                qvutRelRb(list);
                EXPECT_GE(before - heapInUse(), big.size() * sizeof(wchar_t)) << "the string was not released";
                continue;
            }
            qvsim::setResString(n, big);
            const std::size_t before = heapInUse();
            qvutRelRb(list);
            EXPECT_GE(before - heapInUse(), big.size() * sizeof(wchar_t)) << "the string was not released";
            // A string the module made itself, as qvedGetVar's caller may.
            list = listOf(handle);
            n = nodeAt(list, i);
            n->resval.rstring = new wchar_t[big.size() + 1]();
            const std::size_t held = heapInUse();
            qvutRelRb(list);
            EXPECT_GE(held - heapInUse(), big.size() * sizeof(wchar_t)) << "the module's string was not released";
        }
    }
    expectNothingHeld();
#else
    GTEST_SKIP() << "the sanitizer build reports a string not released";
#endif
}

// Lists of other kinds released out of the order they were made, a list built to look
// like an entity's, faults counted or armed, an erased entity: each list is the fresh one.
TEST_F(EntityListReuse, ListsReleasedOutOfOrderBuiltOrUnderFaultsAreTheFreshList)
{
    const std::vector<NodeImage> text = reference("1A");
    const std::vector<NodeImage> mtext = reference("30");
    const std::vector<NodeImage> line = reference("60");

    // Each released while another kind was made last.
    resbuf* t = listOf("1A");
    resbuf* m = listOf("30");
    resbuf* l = listOf("60");
    qvutRelRb(t);
    qvutRelRb(m);
    EXPECT_EQ(imageOf(t = listOf("1A")), text);
    qvutRelRb(l);
    EXPECT_EQ(imageOf(m = listOf("30")), mtext);
    EXPECT_EQ(imageOf(l = listOf("60")), line);
    qvutRelRb(m);
    qvutRelRb(t);
    qvutRelRb(l);
    expectNothingHeld();

    // A list a module built with a text's codes and short strings, released as a text's.
    qvutRelRb(listOf("1A"));
    const std::int64_t words[2] = {1, 2};
    const double p[3] = {1, 2, 3};
    resbuf* built = qvutBuildList(-1, words, 0, L"TEXT", 5, L"1A", 8, L"X", 10, p, 11, p, 40, 1.0, 41, 1.0, 50, 0.0,
                                  51, 0.0, 7, L"S", 1, L"t", 71, 0, 72, 0, 73, 0, 210, p, TypeNone);
    ASSERT_NE(built, nullptr);
    qvutRelRb(built);
    resbuf* again = listOf("1A");
    EXPECT_EQ(imageOf(again), text);
    resbuf* other = listOf("1A");
    EXPECT_EQ(imageOf(other), text);
    qvutRelRb(again);
    qvutRelRb(other);
    expectNothingHeld();

    // Calls counted, then one armed to fail: the lists around it are the fresh ones.
    qvsim::countFaultCalls();
    t = listOf("1A");
    EXPECT_EQ(imageOf(t), text);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::EntGet), 1);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::GetXelName), 1);
    qvutRelRb(t);
    qvsim::armFault(qvsim::Fault::EntGet, 2);
    t = listOf("1A");
    EXPECT_EQ(imageOf(t), text);
    qvutRelRb(t);
    EXPECT_EQ(listOf("1A"), nullptr) << "the armed call";
    EXPECT_TRUE(qvsim::faultFired());
    t = listOf("1A");
    EXPECT_EQ(imageOf(t), text);
    qvutRelRb(t);
    qvsim::disarmFaults();
    expectNothingHeld();

    // An erased entity has no list; once back, its list is the fresh one.
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
    QvDbImpObject& record = *qvsim::resolveEntityName(name);
    record.id.db->setErased(record, true);
    EXPECT_EQ(qvdbEntGet(name), nullptr);
    record.id.db->setErased(record, false);
    t = listOf("1A");
    EXPECT_EQ(imageOf(t), text);
    qvutRelRb(t);
    expectNothingHeld();
}

// A handle's digits, whatever their number, are the handle's hex text.
TEST_F(EntityListReuse, HandleDigitsAreTheHexTextAtEveryLength)
{
    for (std::uint64_t h : {0x3ull, 0xFull, 0x10ull, 0xEFull, 0xF00ull, 0xABCDEull, 0xFFFFFFFFull, 0x100000000ull,
                            0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        auto line = qvsim::newRecord(qvsim::EntityKind::Line);
        line->handle = h;
        QvDbImpObject* r = db().appendToModelSpace(std::move(line));
        ASSERT_NE(r, nullptr) << h;
        EntityName name = {0, 0};
        ASSERT_EQ(qvdbGetXelName(name, qvsim::objectIdOf(*r)), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        ASSERT_NE(list, nullptr);
        const resbuf* group5 = nodeAt(list, 2);
        ASSERT_EQ(group5->restype, 5);
        // The digits as the host first wrote them: from the last, turned round.
        std::wstring plain;
        for (std::uint64_t v = h; plain.empty() || v != 0; v >>= 4)
            plain += L"0123456789ABCDEF"[v & 0xF];
        plain.assign(plain.rbegin(), plain.rend());
        EXPECT_EQ(std::wstring(group5->resval.rstring), plain) << h;
        EXPECT_EQ(std::wstring(group5->resval.rstring), qvsim::handleText(h)) << h;
        qvutRelRb(list);
    }
    expectNothingHeld();
}

// The record an id names, worked out with every bound tested on its own.
QvDbImpObject* plainResolve(std::uint64_t v)
{
    if (v == 0)
        return nullptr;
    qvsim::Database* db = qvsim::databaseBySerial(static_cast<std::uint32_t>(v >> qvsim::idbits::kIndexBits));
    if (!db)
        return nullptr;
    const std::uint64_t index = v & qvsim::idbits::kIndexMask;
    return index < db->objectSlots() ? db->object(static_cast<std::uint32_t>(index)) : nullptr;
}

// Ids and names of every sort, good and bad: each resolves, and each call answers, as
// the plain tests answer.
TEST_F(EntityListReuse, IdsAndNamesResolveAsThePlainBoundsCheck)
{
    const std::uint64_t text = idOf("1A").asUInt64();
    const std::uint64_t erasedText = idOf("1B").asUInt64();
    const std::uint64_t line = idOf("60").asUInt64();
    const std::uint64_t serial = text >> qvsim::idbits::kIndexBits;
    const std::uint64_t slots = db().objectSlots();
    const std::uint64_t ofThisDb = serial << qvsim::idbits::kIndexBits;
    QvDbImpObject& erased = *plainResolve(erasedText);
    erased.id.db->setErased(erased, true);
    // An id of a drawing since closed.
    QvApDocument* other = newDocument();
    QvDbImpObject* gone = db().appendToModelSpace(qvsim::newRecord(qvsim::EntityKind::Line));
    ASSERT_NE(gone, nullptr);
    const std::uint64_t closed = qvsim::objectIdOf(*gone).asUInt64();
    closeDocument(other);

    std::vector<std::uint64_t> ids = {0,
                                      text,
                                      erasedText,
                                      line,
                                      ofThisDb,  // slot 0, never used
                                      ofThisDb | (slots - 1),
                                      ofThisDb | slots,
                                      ofThisDb | (std::uint64_t{1} << 32) | (text & 0xFFFFFFFFu),
                                      ofThisDb | (std::uint64_t{1} << 39) | (text & 0xFFFFFFFFu),
                                      ofThisDb | qvsim::idbits::kIndexMask,
                                      closed,
                                      (serial + 1000) << qvsim::idbits::kIndexBits | 1,
                                      ~std::uint64_t{0},
                                      text & qvsim::idbits::kIndexMask};
    for (std::uint64_t v : ids) {
        SCOPED_TRACE(v);
        QvDbImpObject* plain = plainResolve(v);
        EXPECT_EQ(qvsim::resolveObjectId(QvDbObjectId(v)), plain);
        EXPECT_EQ(QvDbObjectId(v).isValid(), plain && !plain->erased);
        EXPECT_EQ(QvDbObjectId(v).isErased(), plain && plain->erased);

        EntityName name = {-7, -7};
        const Qvhx::ErrorStatus xel = qvdbGetXelName(name, QvDbObjectId(v));
        EXPECT_EQ(xel, v == 0 ? Qvhx::eNullObjectId : plain ? Qvhx::eOk : Qvhx::eUnknownHandle);
        if (xel == Qvhx::eOk) {
            EXPECT_EQ(static_cast<std::uint64_t>(name[0]), v);
            EXPECT_EQ(static_cast<std::uint64_t>(name[1]), v ^ qvsim::idbits::kNameTag);
        } else {
            EXPECT_EQ(name[0], -7) << "a refused name is left as it was";
        }

        const std::int64_t good[2] = {static_cast<std::int64_t>(v), static_cast<std::int64_t>(v ^ qvsim::idbits::kNameTag)};
        const std::int64_t bad[2] = {static_cast<std::int64_t>(v), static_cast<std::int64_t>(v ^ qvsim::idbits::kNameTag ^ 1)};
        EXPECT_EQ(qvsim::resolveEntityName(good), plain);
        EXPECT_EQ(qvsim::resolveEntityName(bad), nullptr);
        QvDbObjectId found(12345);
        EXPECT_EQ(qvdbGetObjectId(found, good), v == 0 ? Qvhx::eInvalidInput : plain ? Qvhx::eOk : Qvhx::eUnknownHandle);
        EXPECT_EQ(found.asUInt64(), plain ? v : 12345u);
        EXPECT_EQ(qvdbGetObjectId(found, bad), (v == 0 && bad[1] == 0) ? Qvhx::eNullObjectId : Qvhx::eInvalidInput);
        resbuf* list = qvdbEntGet(good);
        EXPECT_EQ(list != nullptr, plain && !plain->erased);
        qvutRelRb(list);
        EXPECT_EQ(qvdbEntGet(bad), nullptr);
    }
    const std::int64_t zero[2] = {0, 0};
    QvDbObjectId found;
    EXPECT_EQ(qvdbGetObjectId(found, zero), Qvhx::eNullObjectId);
    EXPECT_EQ(qvdbGetObjectId(found, nullptr), Qvhx::eNullObjectPointer);
    EXPECT_EQ(qvdbGetXelName(nullptr, QvDbObjectId(text)), Qvhx::eNullObjectPointer);
    EXPECT_EQ(qvsim::resolveEntityName(nullptr), nullptr);
    EXPECT_EQ(qvdbEntGet(nullptr), nullptr);

    // Armed, each call fails once as before, and answers as before after.
    EntityName name = {0, 0};
    qvsim::armFault(qvsim::Fault::GetXelName, 1);
    EXPECT_EQ(qvdbGetXelName(name, QvDbObjectId(text)), Qvhx::eUnknownHandle);
    EXPECT_EQ(qvdbGetXelName(name, QvDbObjectId(text)), Qvhx::eOk);
    qvsim::armFault(qvsim::Fault::GetObjectId, 2);
    EXPECT_EQ(qvdbGetObjectId(found, name), Qvhx::eOk);
    EXPECT_EQ(qvdbGetObjectId(found, name), Qvhx::eUnknownHandle);
    EXPECT_EQ(qvdbGetObjectId(found, nullptr), Qvhx::eNullObjectPointer);
    EXPECT_EQ(qvsim::faultCalls(qvsim::Fault::GetObjectId), 3);
    qvsim::disarmFaults();
    erased.id.db->setErased(erased, false);
    expectNothingHeld();
}

}  // namespace
