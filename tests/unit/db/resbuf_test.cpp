// Result-buffer lists: building from codes and values, the value type each code carries,
// single nodes, releasing, and the count of live nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/qvdb.h"
#include "host/qvresbuf.h"
#include "hostsim/base/accounting.h"
#include "hostsim/base/utf8.h"
#include "tests/support/host_fixture.h"

namespace {

class Resbufs : public qvtest::HostFixture {};

std::vector<short> codesOf(const resbuf* list)
{
    std::vector<short> codes;
    for (; list; list = list->rbnext)
        codes.push_back(list->restype);
    return codes;
}

TEST_F(Resbufs, TheTextSelectionFilterBuildsAsWritten)
{
    resbuf* filter = qvutBuildList(-4, L"<OR", TypeDxf0, L"ATTDEF", TypeDxf0, L"TEXT", TypeDxf0, L"MTEXT", -4,
                                   L"<AND", TypeDxf0, L"INSERT", 66, 1, -4, L"AND>", -4, L"OR>", TypeNone);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(codesOf(filter), (std::vector<short>{-4, 0, 0, 0, -4, 0, 66, -4, -4}))
        << "group 0 handed over as its type code is stored as group 0";
    EXPECT_EQ(qvsim::accounting().resbufNodes, 9);
    const resbuf* n = filter;
    EXPECT_STREQ(n->resval.rstring, L"<OR");
    for (int i = 0; i < 6; ++i)
        n = n->rbnext;
    EXPECT_EQ(n->resval.rint, 1);
    EXPECT_STREQ(n->rbnext->rbnext->resval.rstring, L"OR>");
    EXPECT_EQ(qvutRelRb(filter), ResultNormal);
    expectNothingHeld();
}

TEST_F(Resbufs, EachCodeCarriesItsValueType)
{
    const double point[3] = {1, 2, 3};
    const std::int64_t name[2] = {11, 22};
    resbuf* list = qvutBuildList(TypeReal, 1.5, TypePoint, point, Type3dPoint, point, TypeShort, 7, TypeLong,
                                 70000, TypeString, L"s", TypeEntityName, name, 10, point, 40, 2.5, 70, 3, 90,
                                 123456, -1, name, 1, L"text", 210, point, 1040, 4.5, 1000, L"x", TypeNone);
    ASSERT_NE(list, nullptr);
    const resbuf* n = list;
    EXPECT_DOUBLE_EQ(n->resval.rreal, 1.5);
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rpoint[2], 0.0) << "a 2D point has no z";
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rpoint[2], 3.0);
    n = n->rbnext;
    EXPECT_EQ(n->resval.rint, 7);
    n = n->rbnext;
    EXPECT_EQ(n->resval.rlong, 70000);
    n = n->rbnext;
    EXPECT_STREQ(n->resval.rstring, L"s");
    n = n->rbnext;
    EXPECT_EQ(n->resval.rlname[1], 22);
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rpoint[1], 2.0);
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rreal, 2.5);
    n = n->rbnext;
    EXPECT_EQ(n->resval.rint, 3);
    n = n->rbnext;
    EXPECT_EQ(n->resval.rlong, 123456);
    n = n->rbnext;
    EXPECT_EQ(n->resval.rlname[0], 11);
    n = n->rbnext;
    EXPECT_STREQ(n->resval.rstring, L"text");
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rpoint[0], 1.0);
    n = n->rbnext;
    EXPECT_DOUBLE_EQ(n->resval.rreal, 4.5);
    n = n->rbnext;
    EXPECT_STREQ(n->resval.rstring, L"x");
    EXPECT_EQ(n->rbnext, nullptr);
    qvutRelRb(list);
    expectNothingHeld();
}

TEST_F(Resbufs, UnknownCodesGiveNothingAndLeakNothing)
{
    EXPECT_EQ(qvutBuildList(TypeReal, 1.0, 4999, 1, TypeNone), nullptr);
    EXPECT_EQ(qvutNewRb(-7), nullptr);
    EXPECT_EQ(qvutBuildList(TypeNone), nullptr) << "an empty list is no list";
    expectNothingHeld();

    resbuf* node = qvutNewRb(TypeString);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->rbnext, nullptr);
    EXPECT_EQ(node->resval.rstring, nullptr);
    EXPECT_EQ(qvsim::accounting().resbufNodes, 1);
    qvutRelRb(node);
    EXPECT_EQ(qvutRelRb(nullptr), ResultNormal);
    expectNothingHeld();
}

// Short strings live in the node's own storage, longer ones on the heap; a caller may
// also put its own heap string into a node. Every one must read back whole and be
// released with its node exactly once (the sanitizer build catches a wrong release).
TEST_F(Resbufs, StringsOfEveryLengthReadBackAndAreReleasedWithTheirNode)
{
    for (std::size_t length : {0u, 1u, 22u, 23u, 24u, 25u, 200u}) {
        SCOPED_TRACE(length);
        const std::wstring text(length, L'q');
        resbuf* list = qvutBuildList(TypeString, text.c_str(), 1, text.c_str(), TypeShort, 3, TypeNone);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::wstring(list->resval.rstring), text);
        EXPECT_EQ(std::wstring(list->rbnext->resval.rstring), text);
        EXPECT_EQ(qvutRelRb(list), ResultNormal);
        expectNothingHeld();
    }
    // A node the caller gives a heap string of its own, as qvedGetVar does.
    resbuf* node = qvutNewRb(TypeString);
    ASSERT_NE(node, nullptr);
    node->resval.rstring = new wchar_t[4]{L'a', L'b', L'c', L'\0'};
    qvutRelRb(node);
    // A released node taken again starts with no string of its own.
    resbuf* again = qvutNewRb(TypeString);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->resval.rstring, nullptr);
    qvutRelRb(again);
    expectNothingHeld();
}

// Released nodes go back to the host a whole list at a time. However a caller cuts or
// joins lists (an entity list with a list it built, a tail cut off and released first,
// single nodes), each node is released once: the nodes taken afterwards are all
// different, come zeroed, and the count returns to nothing.
TEST_F(Resbufs, ListsReleasedWholeSplicedOrInPiecesGiveEachNodeBackOnce)
{
    loadFixture("db_every_kind.json");
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
    const double point[3] = {1, 2, 3};
    auto lastOf = [](resbuf* list) {
        while (list->rbnext)
            list = list->rbnext;
        return list;
    };
    const std::wstring longText(40, L'w');
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // An entity list with a built list and a lone node joined on.
        resbuf* joined = qvdbEntGet(name);
        ASSERT_NE(joined, nullptr);
        lastOf(joined)->rbnext = qvutBuildList(1, longText.c_str(), 10, point, TypeNone);
        lastOf(joined)->rbnext = qvutNewRb(TypeShort);
        // A list whose tail is cut off and released on its own, before its head.
        resbuf* cut = qvdbEntGet(name);
        ASSERT_NE(cut, nullptr);
        resbuf* tail = cut->rbnext->rbnext;
        cut->rbnext->rbnext = nullptr;
        EXPECT_EQ(qvutRelRb(tail), ResultNormal);
        EXPECT_EQ(qvutRelRb(cut), ResultNormal);
        EXPECT_EQ(qvutRelRb(joined), ResultNormal);
        expectNothingHeld();

        std::vector<resbuf*> taken;
        for (int i = 0; i < 200; ++i) {
            resbuf* n = qvutNewRb(TypePoint);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->rbnext, nullptr);
            EXPECT_EQ(n->resval.rpoint[0], 0.0);
            for (resbuf* other : taken)
                ASSERT_NE(n, other) << "a node handed out twice";
            taken.push_back(n);
        }
        for (resbuf* n : taken)
            qvutRelRb(n);
        expectNothingHeld();
    }
}

class EntityListStrings : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
};

// An entity list's strings, short and long, are what the record holds.
TEST_F(EntityListStrings, TheTextsStringsComeWholeAtAnyLength)
{
    for (const std::wstring& text : {std::wstring(L"x"), std::wstring(23, L'y'), std::wstring(24, L'z'),
                                    std::wstring(L"a text longer than any node keeps in itself, by far")}) {
        SCOPED_TRACE(qvsim::toUtf8(text));
        QvDbText* t = nullptr;
        ASSERT_EQ(qvdbOpenObject(t, idOf("1A"), QvDb::kForWrite), Qvhx::eOk);
        ASSERT_EQ(t->setTextString(text.c_str()), Qvhx::eOk);
        t->close();
        EntityName name = {0, 0};
        ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
        resbuf* list = qvdbEntGet(name);
        ASSERT_NE(list, nullptr);
        std::wstring type, handle, body;
        for (const resbuf* n = list; n; n = n->rbnext) {
            if (n->restype == 0)
                type = n->resval.rstring;
            else if (n->restype == 5)
                handle = n->resval.rstring;
            else if (n->restype == 1)
                body = n->resval.rstring;
        }
        EXPECT_EQ(type, L"TEXT");
        EXPECT_EQ(handle, L"1A");
        EXPECT_EQ(body, text);
        qvutRelRb(list);
        expectNothingHeld();
    }
}

}  // namespace
