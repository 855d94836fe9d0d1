// The toolkit's test drawing and the host-side readers its tests compare against.
#include "tests/unit/tklib/tklib_drawing.h"

#include <cmath>

#include "hostsim/docs/documents.h"
#include "hostsim/app/ucs_command.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "hostsim/geometry/coords.h"
#include "host/qved.h"

namespace tklibtest {

// Holds the shared test data and the fixture behind the toolkit tests. The tables give handles,
// justification pairs and UCS set-ups to loop over. The fixture loads a drawing for each test,
// then reads or sets justification straight through the host, so expected values don't depend on
// the code under test. The exceptions are cornersOf and worldCentre, which do go through the
// toolkit's getTextCorners. Console text is captured from SetUp on and is consumed by each
// takeConsole call.
const std::vector<const char*>& singleLineHandles()
{
    static const std::vector<const char*> handles = {
        handle::kLeft,   handle::kSixth,  handle::kUpright, handle::kBackwards, handle::kTilted,
        handle::kCentred, handle::kRight, handle::kAttdef,  handle::kAttrib,
    };
    return handles;
}

const std::vector<const char*>& mtextHandles()
{
    static const std::vector<const char*> handles = {handle::kMText, handle::kMTextFramed,
                                                     handle::kMTextTilted};
    return handles;
}

// Horizontal modes 3 to 5 pair only with vertical 0, while modes 0 to 2 take each vertical from 0
// to 3: 3 + 12 = 15 pairs.
const std::vector<Pair>& validPairs()
{
    static const std::vector<Pair> pairs = {
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
        {0, 3}, {1, 3}, {2, 3}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1},
    };
    return pairs;
}

int attachmentOf(Pair p)
{
    if (p.h >= 3)
        return p.h == 4 ? 5 : 7;  // aligned and fit: bottom left; middle: middle centre
    // Vertical 3 is the top row, 2 the middle, and both 1 and 0 the bottom, so baseline and bottom
    // pairs share a point: (1, 3) gives 2, while (2, 1) and (2, 0) both give 9.
    const int row = p.v == 3 ? 0 : p.v == 2 ? 1 : 2;
    return row * 3 + p.h + 1;
}

const std::vector<UcsCase>& ucsCases()
{
    static const std::vector<UcsCase> cases = {
        {"world", {}},
        {"moved and turned", {L"O 10,5,2", L"Z 30"}},
        {"tilted", {L"3 5,5,0 6,5,1 5,6,0"}},
    };
    return cases;
}

// Both newlines are part of the result, because tests compare it with the whole captured console
// text.
std::wstring reportOf(const wchar_t* message)
{
    return std::wstring(L"\nError: crxapps/tklib/utility@72 ") + message + L"\n";
}

::testing::AssertionResult near(const QvGePoint3d& a, const QvGePoint3d& b, double tol)
{
    // The largest difference along one axis, not the distance between the points, is held against
    // the tolerance.
    const double d = std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
    if (d <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " are " << d << " apart (tolerance " << tol
                                         << ")";
}

void TklibDrawing::SetUp()
{
    HostFixture::SetUp();
    loadFixture("tklib_texts.json");
    captureConsole();
}

void TklibDrawing::TearDown()
{
    // Checked before the base class takes its set-up down.
    expectNothingHeld();
    HostFixture::TearDown();
}

void TklibDrawing::reloadDrawing()
{
    // Ids taken from the closed drawing must not be used afterwards; look them up again by handle.
    closeDocument(qvsim::currentDocument());
    loadFixture("tklib_texts.json");
}

void TklibDrawing::applyUcs(const UcsCase& ucs)
{
    for (const wchar_t* args : ucs.commands)
        qvsim::runUcsCommand(db(), args);
    takeConsole();  // what the UCS command says is not the toolkit's
}

QvGePoint3d TklibDrawing::ucsToWorld(const QvGePoint3d& p) const
{
    QvGePoint3d w = p;
    w.transformBy(qvsim::ucsToWorld(db().ucs()));
    return w;
}

std::string TklibDrawing::drawingText() const
{
    std::string out, error;
    EXPECT_TRUE(qvsim::saveDrawingString(db(), out, error)) << error;
    return out;
}

Pair TklibDrawing::textModes(QvDbObjectId id) const
{
    QvDbText* text = nullptr;
    EXPECT_EQ(qvdbOpenObject(text, id, QvDb::kForRead), Qvhx::eOk);
    // The failed open is already recorded; -9 is no real mode, so the caller's comparison fails
    // too and a null pointer is never followed.
    if (!text)
        return {-9, -9};
    const Pair p{text->horizontalMode(), text->verticalMode()};
    text->close();
    return p;
}

int TklibDrawing::attachment(QvDbObjectId id) const
{
    QvDbMText* mtext = nullptr;
    EXPECT_EQ(qvdbOpenObject(mtext, id, QvDb::kForRead), Qvhx::eOk);
    if (!mtext)
        return -9;
    const int a = mtext->attachment();
    mtext->close();
    return a;
}

void TklibDrawing::setModesByHost(QvDbObjectId id, Pair p)
{
    QvDbText* text = nullptr;
    // A failing ASSERT leaves only this helper, so the calling test still runs on.
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(text->setHorizontalMode(static_cast<QvDb::TextHorzMode>(p.h)), Qvhx::eOk);
    EXPECT_EQ(text->setVerticalMode(static_cast<QvDb::TextVertMode>(p.v)), Qvhx::eOk);
    text->close();
}

void TklibDrawing::setAttachmentByHost(QvDbObjectId id, int a)
{
    QvDbMText* mtext = nullptr;
    ASSERT_EQ(qvdbOpenObject(mtext, id, QvDb::kForWrite), Qvhx::eOk);
    EXPECT_EQ(mtext->setAttachment(static_cast<QvDbMText::AttachmentPoint>(a)), Qvhx::eOk);
    mtext->close();
}

TextCorners TklibDrawing::cornersOf(QvDbObjectId id)
{
    TextCorners c;
    EXPECT_TRUE(getTextCorners(id, c));
    return c;
}

QvGePoint3d TklibDrawing::worldCentre(QvDbObjectId id)
{
    const TextCorners c = cornersOf(id);
    // Corners 0 and 2 are opposite, so their midpoint is the centre; it is taken in the current
    // UCS and then converted.
    return ucsToWorld(QvGePoint3d((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[0].z + c[2].z) / 2));
}

void TklibDrawing::hostTextBox(QvDbObjectId id, QvGePoint3d& lowerLeft, QvGePoint3d& upperRight) const
{
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, id), Qvhx::eOk);
    resbuf* list = qvdbEntGet(name);
    ASSERT_NE(list, nullptr);
    // EXPECT rather than ASSERT, so that the list is released even when the call fails.
    EXPECT_EQ(qvedTextBox(list, lowerLeft, upperRight), ResultNormal);
    qvutRelRb(list);
}

}  // namespace tklibtest
