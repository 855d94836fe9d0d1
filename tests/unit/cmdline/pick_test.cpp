// qvedNEntSelP: the innermost object under a point through block references, the
// block-to-world matrix against the references' insertions, the container list,
// attributes picked as themselves, and the ERRNO answers.
#include <cmath>
#include <string>
#include <vector>

#include "cmdline_fixture.h"
#include "host/qvdb.h"
#include "host/qved.h"
#include "hostsim/base/accounting.h"

namespace {

using cmdtest::CmdlineTest;

// Picks objects at scripted points with qvedNEntSelP and compares what comes back: the entity
// name, the block-to-world matrix, the chain of containing references and, for failed picks,
// ERRNO. Names are compared by handle; handleOf opens the object for read, copies the handle and
// closes it again, answering "?" when either step fails. The Picks set-up loads the drawing whose
// handles and coordinates the expectations rely on.
std::wstring handleOf(const std::int64_t* name)
{
    QvDbObjectId id;
    if (qvdbGetObjectId(id, name) != Qvhx::eOk)
        return L"?";
    QvDbObject* obj = nullptr;
    if (qvdbOpenObject(obj, id, QvDb::kForRead) != Qvhx::eOk)
        return L"?";
    std::wstring h = obj->handle();
    obj->close();
    return h;
}

// The insertion matrix of a reference: position, then rotation about z, then scale.
QvGeMatrix3d insertion(double x, double y, double rotation, double scale)
{
    // The rightmost factor acts first, so a block point is scaled, turned and then moved: with
    // 100, 0, 0, 2 the point 5,0 becomes 10,0 and ends at 110,0.
    return QvGeMatrix3d::translation({x, y, 0}) * QvGeMatrix3d::rotation(rotation, QvGeVector3d::kZAxis) *
           QvGeMatrix3d::scaling(scale);
}

struct PickCase {
    const wchar_t* point;
    const wchar_t* picked;
    std::vector<std::wstring> containers;  // innermost first
    QvGeMatrix3d xform;
};

class Picks : public CmdlineTest, public ::testing::WithParamInterface<PickCase> {
protected:
    void SetUp() override
    {
        // The base goes first: it closes whatever is open and adds an empty drawing, and the
        // fixture opened afterwards becomes the current one.
        CmdlineTest::SetUp();
        openFixture("cmdline_selection.json");
    }
};

TEST_P(Picks, InnermostObjectMatrixAndContainers)
{
    const PickCase& c = GetParam();
    qvsim::pushInput(c.point);
    EntityName name = {0, 0};
    QvGePoint3d point;
    QvGeMatrix3d xform;
    xform.entry[0][0] = 99.0;  // must be overwritten
    // A made-up non-null pointer, so the null check below fails if the call leaves it untouched
    // for an object that is not nested.
    resbuf* refstk = reinterpret_cast<resbuf*>(1);
    ASSERT_EQ(qvedNEntSelP(L"\nSelect a text object: ", name, point, 0, xform, &refstk), ResultNormal) << out();
    EXPECT_EQ(handleOf(name), c.picked);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(xform.entry[r][col], c.xform.entry[r][col], 1e-9) << "entry " << r << "," << col;
    std::vector<std::wstring> containers;
    for (const resbuf* rb = refstk; rb; rb = rb->rbnext) {
        EXPECT_EQ(rb->restype, TypeEntityName);
        containers.push_back(handleOf(rb->resval.rlname));
    }
    EXPECT_EQ(containers, c.containers);
    if (c.containers.empty()) {
        EXPECT_EQ(refstk, nullptr) << "null when not nested";
    }
    // The list belongs to the caller. The node count must be back at zero afterwards, also when
    // the pick was not nested and the pointer is null.
    qvutRelRb(refstk);
    EXPECT_EQ(qvsim::accounting().resbufNodes, 0);
}

const double kQuarter = 1.5707963267948966;

// Nested matrices multiply from the outermost reference inwards. For the pick at 180,30, the point
// 5,0 of PLAIN is scaled by 3 to 15,0 and moved to 15,10; OUTER scales that by 2 to 30,20, turns
// it to -20,30 and moves it to 180,30.
INSTANTIATE_TEST_SUITE_P(
    Table, Picks,
    ::testing::Values(
        PickCase{L"1,1", L"10", {}, QvGeMatrix3d::kIdentity},                 // model space
        PickCase{L"45,9", L"12", {}, QvGeMatrix3d::kIdentity},                // paragraph frame
        PickCase{L"110,0", L"100", {L"15"}, insertion(100, 0, 0, 2)},          // a line in a block
        PickCase{L"101,5", L"101", {L"15"}, insertion(100, 0, 0, 2)},          // the block's text
        PickCase{L"133,3", L"17", {}, QvGeMatrix3d::kIdentity},                // attribute as itself
        PickCase{L"135,0", L"110", {L"16"}, insertion(130, 0, 0, 1)},
        // Two deep: PLAIN at 0,10 scale 3 inside OUTER at 200,0 turned a quarter, scale 2.
        PickCase{L"180,30", L"100", {L"120", L"18"}, insertion(200, 0, kQuarter, 2) * insertion(0, 10, 0, 3)},
        PickCase{L"199.5,3", L"121", {L"18"}, insertion(200, 0, kQuarter, 2)}));

// Reuses the drawing set-up of Picks. Its tests run through TEST_F and have no parameter, so they
// must not call GetParam.
class PickAnswers : public Picks {};

TEST_F(PickAnswers, NothingEmptyCancelAndKeywords)
{
    EntityName name;
    QvGePoint3d point;
    QvGeMatrix3d xform;
    resbuf* refstk = nullptr;
    resbuf errnoValue{};

    // The first two calls use one answer apiece, the third refuses "not a point" and then meets
    // ^C, and the last takes M as the keyword Match.
    answer({L"500,500", L"", L"not a point", L"^C", L"M"});
    EXPECT_EQ(qvedNEntSelP(L"\nPick: ", name, point, 0, xform, &refstk), ResultError);
    ASSERT_EQ(qvedGetVar(L"ERRNO", &errnoValue), ResultNormal);
    EXPECT_EQ(errnoValue.resval.rint, 7) << "a pick on nothing";

    EXPECT_EQ(qvedNEntSelP(L"\nPick: ", name, point, 0, xform, &refstk), ResultError);
    ASSERT_EQ(qvedGetVar(L"ERRNO", &errnoValue), ResultNormal);
    EXPECT_EQ(errnoValue.resval.rint, 52) << "empty input";

    EXPECT_EQ(qvedNEntSelP(L"\nPick: ", name, point, 0, xform, &refstk), ResultCancel) << "asked again, then ^C";
    EXPECT_NE(out().find("Pick: not a point\nRequires a point on an object"), std::string::npos) << out();

    qvedInitGet(0, L"Match");
    EXPECT_EQ(qvedNEntSelP(L"\nPick: ", name, point, 0, xform, &refstk), ResultKeyword);
    wchar_t kw[16];
    ASSERT_EQ(qvedGetInput(kw, 16), ResultNormal);
    EXPECT_STREQ(kw, L"Match");
    EXPECT_EQ(refstk, nullptr);
}

TEST_F(PickAnswers, GivenPointAndUcs)
{
    EntityName name;
    QvGePoint3d point(1, 1, 0);
    QvGeMatrix3d xform;
    ASSERT_EQ(qvedNEntSelP(nullptr, name, point, 1, xform, nullptr), ResultNormal) << "no prompt with a point given";
    EXPECT_EQ(handleOf(name), L"10");
    EXPECT_TRUE(transcript.empty());

    qvsim::Ucs turned;  // a UCS turned a quarter: UCS 1,-21 is world 21,1
    // Along these axes 1,-21 is 1 * (0,1) + -21 * (-1,0), which gives 21,1.
    turned.xAxis = QvGeVector3d(0, 1, 0);
    turned.yAxis = QvGeVector3d(-1, 0, 0);
    db().setUcs(turned);
    answer({L"1,-21"});
    ASSERT_EQ(qvedNEntSelP(L"\nPick: ", name, point, 0, xform, nullptr), ResultNormal) << out();
    EXPECT_EQ(handleOf(name), L"11");
    EXPECT_DOUBLE_EQ(point.x, 1.0) << "the pick point is answered in the UCS";
    EXPECT_DOUBLE_EQ(point.y, -21.0);
}

}  // namespace
