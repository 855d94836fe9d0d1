// Paragraph text frames: every attachment as the toolkit reads it back, in planes not
// along +z, and the laid-out lines inside the frame, wrapped and unwrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/mtext_frame.h"
#include "hostsim/geometry/mtext_layout.h"

namespace qvsim {
namespace {

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The toolkit lays the box out as if the location were its top-left corner, then
// shifts it by (r/2) H U - (c/2) W D for the attachment's row r and column c.
MTextFrame toolkitCorners(const QvGePoint3d& L, const QvGeVector3d& N, const QvGeVector3d& D0, int a,
                          double W, double H)
{
    QvGeVector3d D = D0, U = N.crossProduct(D0);
    D.normalize();
    U.normalize();
    const int c = (a - 1) % 3, r = (a - 1) / 3;
    const QvGeVector3d S = U * (r / 2.0 * H) - D * (c / 2.0 * W);
    const QvGePoint3d c0 = L - U * H + S;
    return {c0 + U * H, c0 + D * W + U * H, c0, c0 + D * W};
}

TEST(MTextFrame, EveryAttachmentAsTheToolkitReadsIt)
{
    const QvGePoint3d location(4, -2, 1.5);
    const struct {
        QvGeVector3d normal, direction;
    } planes[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0.6, 0.8, 0}},
        {{1, 2, 3}, QvGeVector3d(1, 2, 3).perpVector() * 3.0},  // not of unit length
        {{0, 0, -1}, {0, -2, 0}},
    };
    for (const auto& p : planes)
        for (int a = 1; a <= 9; ++a) {
            const MTextFrame got = mtextFrame(location, p.normal, p.direction, a, 7.0, 2.5);
            const MTextFrame want = toolkitCorners(location, p.normal.normal(), p.direction, a, 7.0, 2.5);
            expectNear(got.topLeft, want.topLeft);
            expectNear(got.topRight, want.topRight);
            expectNear(got.bottomLeft, want.bottomLeft);
            expectNear(got.bottomRight, want.bottomRight);
        }
    // Out of range counts as top-left.
    for (int a : {0, 10, -3}) {
        const MTextFrame f = mtextFrame(location, {0, 0, 1}, {1, 0, 0}, a, 7.0, 2.5);
        expectNear(f.topLeft, location);
    }
}

TEST(MTextFrame, ReadingDirectionAndRotationInThePlane)
{
    const QvGeVector3d normal(1, 2, 3);
    for (double r : {0.0, 0.4, std::numbers::pi, 5.9}) {
        const QvGeVector3d d = mtextDirection(normal, r);
        EXPECT_NEAR(d.dotProduct(normal), 0.0, 1e-12);
        EXPECT_NEAR(mtextRotation(normal, d * 4.0), r, 1e-12);
    }
    // A direction partly along the normal reads as its part in the plane.
    const QvGeVector3d inPlane = mtextDirection(normal, 1.0);
    EXPECT_NEAR(mtextRotation(normal, inPlane + normal * 2.0), 1.0, 1e-12);
    // No usable direction: the entity system's x axis.
    const QvGeVector3d x = arbitraryXAxis(normal);
    for (const QvGeVector3d bad : {QvGeVector3d(0, 0, 0), normal}) {
        const QvGeVector3d d = mtextReadingDirection(normal, bad);
        EXPECT_NEAR((d - x).length(), 0.0, 1e-12);
    }
}

TEST(MTextFrame, LaidOutLinesStayInTheFrame)
{
    const FontSpec sans{"DejaVuSans.ttf", ""};
    const wchar_t* contents = L"The frame holds\\Pevery line of this paragraph, wrapped or not";
    for (double defined : {0.0, 9.0}) {
        const MTextLayout m = layoutMText(sans, contents, 1.0, defined, 1.2, 1.0);
        ASSERT_FALSE(m.lines.empty());
        if (defined > 0) {
            EXPECT_GT(m.lines.size(), 2u);
        }
        const double frameWidth = defined > 0 ? defined : m.actualWidth;
        for (int column = 0; column < 3; ++column)
            for (const MTextLine& line : m.lines) {
                const double left = alignedLineX(line, frameWidth, column) + line.leftEdge;
                EXPECT_GE(left, -1e-12) << line.text.size();
                EXPECT_LE(left + line.width, frameWidth + 1e-12);
                EXPECT_LE(line.baselineY, -1.0 + 1e-12);
                EXPECT_GE(line.baselineY, -m.actualHeight);
            }
    }
}

}  // namespace
}  // namespace qvsim
