// Result-buffer lists: building from codes and values, the value type each code carries,
// single nodes, releasing, and the count of live nodes.
#include <gtest/gtest.h>

#include "host/qvresbuf.h"
#include "hostsim/base/accounting.h"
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

}  // namespace
