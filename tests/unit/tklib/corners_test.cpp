// Corner boxes of every kind and attachment, against the host's own box, under several UCSs.
#include <gtest/gtest.h>

#include <cmath>

#include "host/qved.h"
#include "hostsim/db/database.h"
#include "hostsim/geometry/coords.h"
#include "tests/unit/tklib/tklib_drawing.h"

using namespace tklibtest;

namespace {

// Leaves room for rounding only, as both sides work out the same box by different routes.
constexpr double kTol = 1e-9;

class Corners : public TklibDrawing {
protected:
    // A single-line text's box from the host's text box, placed by the text's own
    // position, rotation and plane with the host's matrices, then taken into the UCS.
    TextCorners expectedTextCorners(QvDbObjectId id)
    {
        // The box lies in the text's own frame, before its position and rotation are applied.
        QvGePoint3d lo, hi;
        hostTextBox(id, lo, hi);
        QvDbText* text = nullptr;
        EXPECT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
        TextCorners c;
        if (!text)
            return c;
        const QvGeVector3d normal = text->normal();
        const double rotation = text->rotation();
        QvGePoint3d start = text->position();
        // Closed as soon as the values are read, so the text is not still open when the caller
        // runs expectNothingHeld.
        text->close();
        // The position is a world point, but the rotation turns within the text's plane, so the
        // start point has to be taken into that plane first.
        start.transformBy(qvsim::worldToEntity(normal));
        // Corners run from the lower left to lower right, upper right and upper left. Every
        // expectation in these tests relies on this order.
        const double frame[4][2] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
        const QvGeMatrix3d toUcs = qvsim::worldToUcs(db().ucs());
        for (int i = 0; i < 4; ++i) {
            const double x = frame[i][0], y = frame[i][1];
            // The corner is turned about the start point and then moved by it. At a quarter turn
            // the box point (5, 0) lands 5 above the start. z keeps the height of the text's
            // plane.
            QvGePoint3d p(start.x + x * std::cos(rotation) - y * std::sin(rotation),
                          start.y + x * std::sin(rotation) + y * std::cos(rotation), start.z);
            // The order matters: out of the text's plane into the world, and only then into the
            // UCS.
            p.transformBy(qvsim::entityToWorld(normal));
            c[i] = p.transformBy(toUcs);
        }
        return c;
    }

    // The host's bounding points of an MTEXT (top-left, top-right, bottom-left,
    // bottom-right, world) as corners in the UCS.
    TextCorners boundingCorners(const QvDbMText* mtext)
    {
        QvArray<QvGePoint3d> pts;
        mtext->getBoundingPoints(pts);
        EXPECT_EQ(pts.length(), 4);
        TextCorners c;
        // With fewer points the lookups below would read past the end. The failure is already
        // recorded, so default corners are enough.
        if (pts.length() < 4)
            return c;
        const QvGeMatrix3d toUcs = qvsim::worldToUcs(db().ucs());
        // The host lists top left, top right, bottom left, bottom right as 0 to 3. Taking 2, 3, 1,
        // 0 gives the corner order from the lower left round to the upper left.
        const int order[4] = {2, 3, 1, 0};
        for (int i = 0; i < 4; ++i) {
            c[i] = pts[order[i]];
            c[i].transformBy(toUcs);
        }
        return c;
    }

    TextCorners expectedMTextCorners(QvDbObjectId id)
    {
        QvDbMText* mtext = nullptr;
        EXPECT_EQ(qvdbOpenObject(mtext, id, QvDb::kForRead), Qvhx::eOk);
        TextCorners c;
        if (!mtext)
            return c;
        EXPECT_EQ(mtext->width(), 0.0) << "the frame is the text's box only without a defined width";
        c = boundingCorners(mtext);
        mtext->close();
        return c;
    }

    // An RTEXT measures as the MTEXT the host explodes it into.
    TextCorners expectedRTextCorners(QvDbObjectId id)
    {
        QvDbEntity* rtext = nullptr;
        EXPECT_EQ(qvdbOpenObject(rtext, id, QvDb::kForRead), Qvhx::eOk);
        TextCorners c;
        if (!rtext)
            return c;
        QvArray<QvDbEntity*> pieces;
        EXPECT_EQ(rtext->explode(pieces), Qvhx::eOk);
        rtext->close();
        EXPECT_EQ(pieces.length(), 1);
        // The class is checked before the cast, because the static_cast itself would accept any
        // entity.
        if (pieces.length() >= 1 && pieces[0]->isA()->isDerivedFrom(QvDbMText::desc()))
            c = boundingCorners(static_cast<QvDbMText*>(pieces[0]));
        // The exploded pieces belong to the caller and are deleted here, also when their number or
        // class is not the expected one.
        for (int i = 0; i < pieces.length(); ++i)
            delete pieces[i];
        return c;
    }

    void expectCorners(const TextCorners& got, const TextCorners& want)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(near(got[i], want[i], kTol)) << "corner " << i;
    }
};

}  // namespace

TEST_F(Corners, SingleLineTextMatchesTheHostsBoxInEveryUcs)
{
    for (const UcsCase& ucs : ucsCases()) {
        applyUcs(ucs);
        for (const char* h : singleLineHandles()) {
            SCOPED_TRACE(std::string(ucs.name) + " " + h);
            TextCorners got;
            ASSERT_TRUE(getTextCorners(idOf(h), got));
            expectCorners(got, expectedTextCorners(idOf(h)));
            expectNothingHeld();
        }
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(Corners, TextAtNoRotationIsTheBoxMovedByItsStartPoint)
{
    QvGePoint3d lo, hi;
    hostTextBox(idOf(handle::kLeft), lo, hi);
    const TextCorners c = cornersOf(idOf(handle::kLeft));
    // The corners are written out from the start point and the box alone, so this test does not
    // lean on the matrices used in expectedTextCorners.
    const QvGePoint3d start(10, 10, 0);
    EXPECT_TRUE(near(c[0], QvGePoint3d(start.x + lo.x, start.y + lo.y, 0), kTol));
    EXPECT_TRUE(near(c[1], QvGePoint3d(start.x + hi.x, start.y + lo.y, 0), kTol));
    EXPECT_TRUE(near(c[2], QvGePoint3d(start.x + hi.x, start.y + hi.y, 0), kTol));
    EXPECT_TRUE(near(c[3], QvGePoint3d(start.x + lo.x, start.y + hi.y, 0), kTol));

    // Turned a quarter: the reading direction is +y, so corner 1 stands straight above 0.
    const TextCorners up = cornersOf(idOf(handle::kUpright));
    EXPECT_NEAR(up[1].x, up[0].x, kTol);
    EXPECT_GT(up[1].y, up[0].y);
}

TEST_F(Corners, MovedUcsShiftsEveryCorner)
{
    for (const char* h : {handle::kLeft, handle::kMText, handle::kRText, handle::kAttrib}) {
        const TextCorners world = cornersOf(idOf(h));
        applyUcs({"moved", {L"O 10,0,0"}});
        const TextCorners moved = cornersOf(idOf(h));
        // Back to the world UCS, or the next handle's "world" corners would be measured from the
        // moved origin.
        applyUcs({"world", {L"W"}});
        // An origin moved by +10 in x makes each coordinate read 10 less: a corner at world x 10
        // shows as 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(near(moved[i], world[i] - QvGeVector3d(10, 0, 0), kTol)) << h << " corner " << i;
    }
}

TEST_F(Corners, MTextMatchesTheHostsBoxForEveryAttachmentInEveryUcs)
{
    for (const UcsCase& ucs : ucsCases()) {
        applyUcs(ucs);
        for (const char* h : {handle::kMText, handle::kMTextTilted}) {
            for (int a = 1; a <= 9; ++a) {
                SCOPED_TRACE(std::string(ucs.name) + " " + h + " attachment " + std::to_string(a));
                // Each pass sets the attachment itself, so no result depends on the pass before.
                setAttachmentByHost(idOf(h), a);
                TextCorners got;
                ASSERT_TRUE(getTextCorners(idOf(h), got));
                expectCorners(got, expectedMTextCorners(idOf(h)));
                expectNothingHeld();
            }
        }
    }
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(Corners, MTextLocationIsThePointItsAttachmentNames)
{
    const QvDbObjectId id = idOf(handle::kMText);
    const QvGePoint3d location(10, 80, 0);
    // Naming the same corner twice gives that corner: attachment 1 uses 3 and 3, the top left.
    // Attachment 5 takes the diagonal 0 and 2, whose midpoint is the middle of the box, and 8
    // takes 0 and 1, the middle of the bottom edge.
    const struct {
        int attachment;
        int a, b;  // the location is the midpoint of corners a and b
    } cases[] = {{1, 3, 3}, {7, 0, 0}, {9, 1, 1}, {3, 2, 2}, {5, 0, 2}, {2, 2, 3}, {4, 0, 3}, {6, 1, 2}, {8, 0, 1}};
    for (const auto& c : cases) {
        setAttachmentByHost(id, c.attachment);
        const TextCorners k = cornersOf(id);
        EXPECT_TRUE(near(midpoint(k[c.a], k[c.b]), location, kTol)) << "attachment " << c.attachment;
    }
}

TEST_F(Corners, RTextMeasuresAsTheMTextItExplodesInto)
{
    for (const UcsCase& ucs : ucsCases()) {
        applyUcs(ucs);
        SCOPED_TRACE(ucs.name);
        TextCorners got;
        ASSERT_TRUE(getTextCorners(idOf(handle::kRText), got));
        expectCorners(got, expectedRTextCorners(idOf(handle::kRText)));
        expectNothingHeld();
    }
}

TEST_F(Corners, ObjectsThatAreNoTextHaveNone)
{
    // The general entry turns down other kinds and a null id without a word, since a caller may
    // try it on whatever was selected.
    TextCorners c;
    EXPECT_FALSE(getTextCorners(idOf(handle::kLine), c));
    EXPECT_FALSE(getTextCorners(idOf(handle::kInsert), c));
    EXPECT_FALSE(getTextCorners(QvDbObjectId(), c));
    EXPECT_EQ(takeConsole(), L"");

    // The kind-specific entries report when handed the wrong kind.
    EXPECT_FALSE(getMTextCorners(idOf(handle::kLeft), c));
    EXPECT_EQ(takeConsole(), reportOf(L"Could not open mtext object for read"));
    EXPECT_FALSE(getRTextCorners(QvDbObjectId(), c));
    EXPECT_EQ(takeConsole(), reportOf(L"Could not open RText object for read"));
    // The TEXT can be opened, so the "could not open" report does not apply; the call fails later,
    // at the explode, and prints nothing.
    EXPECT_FALSE(getRTextCorners(idOf(handle::kLeft), c)) << "a TEXT does not explode";
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(Corners, AnMTextInNoDatabaseIsMeasuredToo)
{
    // The object is never added to a database, so the test owns it and deletes it after measuring.
    QvDbMText* loose = new QvDbMText;
    loose->setContents(L"Loose");
    loose->setTextHeight(2.0);
    loose->setLocation(QvGePoint3d(5, 5, 0));
    TextCorners c;
    EXPECT_TRUE(getMTextObjectCorners(loose, c));
    EXPECT_TRUE(near(c[3], QvGePoint3d(5, 5, 0), kTol)) << "attachment 1: the location is the top left";
    EXPECT_EQ(takeConsole(), L"");
    delete loose;
}

namespace {

// The entity list of `id` without its nodes of group `code`; the caller releases it.
resbuf* listWithout(QvDbObjectId id, short code)
{
    EntityName name = {0, 0};
    EXPECT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);
    resbuf* head = qvdbEntGet(name);
    // `link` points at the pointer that leads to the current node, so dropping the first node
    // needs no special case. After a removal it stays where it is, which lets two matching nodes
    // in a row both go.
    for (resbuf** link = &head; *link;) {
        if ((*link)->restype == code) {
            resbuf* gone = *link;
            *link = gone->rbnext;
            // Cut off from the chain first, so that the release takes this node and not the rest
            // of the list.
            gone->rbnext = nullptr;
            qvutRelRb(gone);
        } else {
            link = &(*link)->rbnext;
        }
    }
    return head;
}

}  // namespace

// The list is the caller's to hand over: every path releases it (the accounting of
// the fixture's tear-down sees any node left).
TEST_F(Corners, TextBoxFromAListWithAMissingGroup)
{
    const QvDbObjectId id = idOf(handle::kSixth);
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);

    TextCorners c;
    // Only the height may be missing. Without a rotation or a start point the box cannot be
    // placed, and a null list is refused as well. The lists are not released here even after a
    // false, because getTextBoxCorners has done so already and a second release would free them
    // twice.
    EXPECT_TRUE(getTextBoxCorners(name, c, listWithout(id, 40))) << "no height: the host measures with its default";
    EXPECT_FALSE(getTextBoxCorners(name, c, listWithout(id, 50))) << "no rotation";
    EXPECT_FALSE(getTextBoxCorners(name, c, listWithout(id, 10))) << "no start point";
    EXPECT_FALSE(getTextBoxCorners(name, c, nullptr));
    expectNothingHeld();
    EXPECT_EQ(takeConsole(), L"");
}
