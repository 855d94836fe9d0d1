// Single nodes of a short or a name, released as they were made and handed out again,
// come back as a new node does: zeroed but for their own code, unlinked, counted, whatever
// their value held and in whatever order codes are asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/qvresbuf.h"
#include "hostsim/base/accounting.h"
#include "tests/support/host_fixture.h"

namespace {

// A node as qvutNewRb must hand it out: no link, the code, every other byte zero.
void expectFresh(const resbuf* n, short code, const std::string& when)
{
    ASSERT_NE(n, nullptr) << when;
    EXPECT_EQ(n->rbnext, nullptr) << when;
    EXPECT_EQ(n->restype, code) << when;
    const auto* bytes = reinterpret_cast<const unsigned char*>(n);
    for (std::size_t i = offsetof(resbuf, restype) + sizeof(short); i < sizeof(resbuf); ++i)
        EXPECT_EQ(bytes[i], 0) << when << ": byte " << i;
}

void scribble(resbuf* n, std::size_t from, std::size_t to, unsigned char value)
{
    std::memset(reinterpret_cast<unsigned char*>(n) + from, value, to - from);
}

class CodeNodeReuse : public qvtest::HostFixture {};

// Each node is released holding something, in the ways a module may release it, and the
// next node asked for (of either code, or of another) is fresh.
TEST_F(CodeNodeReuse, ANodeReleasedHoldingAnythingComesBackFresh)
{
    const std::size_t value = offsetof(resbuf, resval), type = offsetof(resbuf, restype);
    struct Case {
        const char* what;
        short made;            // the code it is made with
        std::size_t from, to;  // the bytes the module writes before the release
        unsigned char with;
        short next;  // the code asked for next
    };
    const Case cases[] = {
        {"a short's whole value", TypeShort, value, sizeof(resbuf), 0xFF, TypeShort},
        {"a short's code alone", TypeShort, value, value + 2, 0x01, TypeShort},
        {"a name's whole value", TypeEntityName, value, sizeof(resbuf), 0xA5, TypeEntityName},
        {"a short, then a name asked for", TypeShort, value, sizeof(resbuf), 0x11, TypeEntityName},
        {"a name, then a short asked for", TypeEntityName, value, sizeof(resbuf), 0x22, TypeShort},
        {"a short, then a real", TypeShort, value, sizeof(resbuf), 0x33, TypeReal},
        {"a name, then a point", TypeEntityName, value, sizeof(resbuf), 0x44, Type3dPoint},
        {"a short's spare bytes after its type", TypeShort, type + 2, value, 0x55, TypeShort},
        {"a name's spare bytes after its type", TypeEntityName, type + 2, value, 0x66, TypeEntityName},
        {"a real's value", TypeReal, value, sizeof(resbuf), 0x77, TypeShort},
        {"nothing", TypeShort, value, value, 0, TypeShort},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            resbuf* n = qvutNewRb(c.made);
            expectFresh(n, c.made, std::string(c.what) + ", made");
            scribble(n, c.from, c.to, c.with);
            EXPECT_EQ(qvsim::accounting().resbufNodes, 1) << c.what;
            EXPECT_EQ(qvutRelRb(n), ResultNormal) << c.what;
            EXPECT_EQ(qvsim::accounting().resbufNodes, 0) << c.what;
            resbuf* again = qvutNewRb(c.next);
            expectFresh(again, c.next, std::string(c.what) + ", asked for again");
            EXPECT_EQ(qvsim::accounting().resbufNodes, 1) << c.what;
            qvutRelRb(again);
        }
    expectNothingHeld();
}

// Many nodes of both codes held at once, released in an order of their own and asked for
// again in another, and nodes of lists among them: every node handed out is fresh and
// held by no one else, and the count follows.
TEST_F(CodeNodeReuse, NodesOfBothCodesHeldByTheHundredComeBackFreshAndDistinct)
{
    std::vector<resbuf*> held;
    for (int i = 0; i < 300; ++i) {
        resbuf* n = qvutNewRb(i % 3 == 0 ? TypeEntityName : TypeShort);
        ASSERT_NE(n, nullptr);
        n->resval.rlname[0] = i + 1;
        n->resval.rlname[1] = -i;
        held.push_back(n);
    }
    EXPECT_EQ(qvsim::accounting().resbufNodes, 300);
    // Every other one released on its own, the rest two at a time as lists.
    for (std::size_t i = 0; i < held.size(); i += 2)
        qvutRelRb(held[i]);
    for (std::size_t i = 1; i + 2 < held.size(); i += 4) {
        held[i]->rbnext = held[i + 2];
        qvutRelRb(held[i]);
    }
    EXPECT_EQ(qvsim::accounting().resbufNodes, 0);
    std::vector<resbuf*> again;
    for (int i = 0; i < 300; ++i) {
        const short code = i % 2 ? TypeShort : TypeEntityName;
        resbuf* n = qvutNewRb(code);
        expectFresh(n, code, "node " + std::to_string(i));
        n->resval.rlname[0] = 1000 + i;  // held by no one else: nothing else writes it
        again.push_back(n);
    }
    EXPECT_EQ(qvsim::accounting().resbufNodes, 300);
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i]->resval.rlname[0], static_cast<std::int64_t>(1000 + i)) << "node " << i;
    // A list built of the codes takes the ready nodes too, with its values.
    const EntityName name = {7, 8};
    resbuf* list = qvutBuildList(TypeShort, 3, TypeEntityName, name, TypeNone);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->restype, TypeShort);
    EXPECT_EQ(list->resval.rint, 3);
    ASSERT_NE(list->rbnext, nullptr);
    EXPECT_EQ(list->rbnext->restype, TypeEntityName);
    EXPECT_EQ(list->rbnext->resval.rlname[0], 7);
    EXPECT_EQ(list->rbnext->resval.rlname[1], 8);
    EXPECT_EQ(list->rbnext->rbnext, nullptr);
    qvutRelRb(list);
    for (resbuf* n : again)
        qvutRelRb(n);
    expectNothingHeld();
}

}  // namespace
