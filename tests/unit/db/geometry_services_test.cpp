// qvedTextBox on entity lists and qvedTrans between world, the current UCS and an
// entity's own system, for points and displacements.
#include <gtest/gtest.h>

#include <cmath>

#include "host/qved.h"
#include "hostsim/db/database.h"
#include "tests/support/host_fixture.h"

namespace {

class GeometryServices : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");
    }
    resbuf* listOf(const char* handle)
    {
        EntityName name = {0, 0};
        qvdbGetXelName(name, idOf(handle));
        return qvdbEntGet(name);
    }
};

// The one-node lists that name a coordinate system.
resbuf systemCode(short code)
{
    resbuf node{};
    node.restype = TypeShort;
    node.resval.rint = code;
    return node;
}

resbuf systemOf(const EntityName name)
{
    resbuf node{};
    node.restype = TypeEntityName;
    node.resval.rlname[0] = name[0];
    node.resval.rlname[1] = name[1];
    return node;
}

TEST_F(GeometryServices, TextBoxIsLowerLeftFirstAndRelativeToGroup10)
{
    const double point[3] = {500, 500, 0};
    resbuf* h = qvutBuildList(TypeDxf0, L"TEXT", 1, L"H", 40, 2.5, 10, point, TypeNone);
    QvGePoint3d ll, ur;
    ASSERT_EQ(qvedTextBox(h, ll, ur), ResultNormal);
    EXPECT_NEAR(ur.y, 2.5, 1e-9) << "text height is cap height";
    EXPECT_NEAR(ll.y, 0.0, 1e-9);
    EXPECT_GT(ur.x, ll.x);
    EXPECT_LT(ur.x, 5.0) << "relative to group 10, not at it";
    qvutRelRb(h);

    // Without 40 the drawing's text size applies. A backward text lies left of its
    // start: the corner at its start comes first, its far end second (the end an
    // aligned or fit text reaches to).
    resbuf* backward = qvutBuildList(1, L"Hello", 71, 2, TypeNone);
    ASSERT_EQ(qvedTextBox(backward, ll, ur), ResultNormal);
    EXPECT_LE(ll.x, 1e-9);
    EXPECT_GT(ll.x, -0.5);
    EXPECT_LT(ur.x, -2.5);
    EXPECT_NEAR(ur.y - ll.y, 2.5, 0.9);
    qvutRelRb(backward);

    resbuf* own = listOf("1D");  // fit, narrow oblique style: measured with its list
    ASSERT_EQ(qvedTextBox(own, ll, ur), ResultNormal);
    EXPECT_NEAR(ur.x, 30.0, 1e-6) << "a fit text reaches its alignment point";
    qvutRelRb(own);

    resbuf* mtext = listOf("30");
    EXPECT_EQ(qvedTextBox(mtext, ll, ur), ResultError) << "paragraph text has no single-line box";
    qvutRelRb(mtext);
    resbuf* noString = qvutBuildList(40, 2.0, TypeNone);
    EXPECT_EQ(qvedTextBox(noString, ll, ur), ResultError);
    qvutRelRb(noString);
    expectNothingHeld();
}

TEST_F(GeometryServices, TranslatesBetweenWorldUcsAndEntitySystems)
{
    qvsim::Ucs ucs;
    ucs.origin = QvGePoint3d(10, 0, 0);
    ucs.xAxis = QvGeVector3d(0, 1, 0);
    ucs.yAxis = QvGeVector3d(-1, 0, 0);
    db().setUcs(ucs);
    const resbuf world = systemCode(0), user = systemCode(1);
    QvGePoint3d out;
    ASSERT_EQ(qvedTrans(QvGePoint3d(10, 5, 0), &world, &user, 0, out), ResultNormal);
    EXPECT_TRUE(out.isEqualTo(QvGePoint3d(5, 0, 0))) << out;
    ASSERT_EQ(qvedTrans(QvGePoint3d(1, 0, 0), &world, &user, 1, out), ResultNormal);
    EXPECT_TRUE(out.isEqualTo(QvGePoint3d(0, -1, 0))) << "a displacement ignores the origin: " << out;
    ASSERT_EQ(qvedTrans(QvGePoint3d(5, 0, 0), &user, &world, 0, out), ResultNormal);
    EXPECT_TRUE(out.isEqualTo(QvGePoint3d(10, 5, 0))) << out;

    // 1F lies in the plane of normal (0,0,-1): its own x axis is world -x.
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, idOf("1F")), Qvhx::eOk);
    const resbuf own = systemOf(name);
    ASSERT_EQ(qvedTrans(QvGePoint3d(-40, 10, 0), &world, &own, 0, out), ResultNormal);
    EXPECT_TRUE(out.isEqualTo(QvGePoint3d(40, 10, 0))) << out;
    ASSERT_EQ(qvedTrans(QvGePoint3d(40, 10, 0), &own, &user, 0, out), ResultNormal);
    EXPECT_TRUE(out.isEqualTo(QvGePoint3d(10, 50, 0))) << out;

    const resbuf display = systemCode(2);
    EXPECT_EQ(qvedTrans(QvGePoint3d(), &display, &world, 0, out), ResultError);
    EntityName nothing = {1, 2};
    const resbuf stale = systemOf(nothing);
    EXPECT_EQ(qvedTrans(QvGePoint3d(), &stale, &world, 0, out), ResultError);
    EXPECT_EQ(qvedTrans(QvGePoint3d(), nullptr, &world, 0, out), ResultError);
}

}  // namespace
