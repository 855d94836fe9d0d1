// Justification geometry of single-line text on real boxes: the 15 pairs, their place
// on the box at any rotation and normal, and the span of aligned and fit text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/text_justify.h"

namespace qvsim {
namespace {

constexpr double kPi = std::numbers::pi;
const FontSpec kSans{"DejaVuSans.ttf", ""};

struct PairCase {
    int horz, vert;
    const char* x;  // "0" start, "c" box centre, "r" right in reading order, "far" the end of the baseline the text runs to
    const char* y;  // "0" baseline, "b" bottom, "m" half height, "t" height, "cy" box centre
};

const PairCase kPairs[] = {
    {0, 0, "0", "0"}, {1, 0, "c", "0"}, {2, 0, "r", "0"}, {3, 0, "far", "0"}, {4, 0, "c", "cy"},
    {5, 0, "far", "0"}, {0, 1, "0", "b"}, {1, 1, "c", "b"}, {2, 1, "r", "b"}, {0, 2, "0", "m"},
    {1, 2, "c", "m"}, {2, 2, "r", "m"}, {0, 3, "0", "t"}, {1, 3, "c", "t"}, {2, 3, "r", "t"},
};

Offset2d expected(const PairCase& p, const TextLineBox& box, double height)
{
    const std::string x = p.x, y = p.y;
    const double up = box.mirroredY ? -1.0 : 1.0;
    Offset2d o;
    const double ahead = box.mirroredX ? box.xMin : box.xMax;  // backward text runs to -x
    o.x = x == "c" ? (box.xMin + box.xMax) / 2 : (x == "r" || x == "far") ? ahead : 0.0;
    o.y = y == "b" ? (box.mirroredY ? box.yMax : box.yMin) : y == "m" ? up * height / 2
        : y == "t" ? up * height : y == "cy" ? (box.yMin + box.yMax) / 2 : 0.0;
    return o;
}

TEST(JustificationOffset, AllFifteenPairsOnPlainAndMirroredText)
{
    const double height = 2.0;
    for (bool mirrorX : {false, true})
        for (bool mirrorY : {false, true}) {
            const TextLineBox box = measureTextLine(kSans, L"Tg jump", height, 0.8, 0.2, mirrorX, mirrorY);
            for (const PairCase& p : kPairs) {
                const Offset2d got = justificationOffset(box, height, p.horz, p.vert);
                const Offset2d want = expected(p, box, height);
                EXPECT_DOUBLE_EQ(got.x, want.x) << p.horz << "," << p.vert << " mirror " << mirrorX << mirrorY;
                EXPECT_DOUBLE_EQ(got.y, want.y) << p.horz << "," << p.vert << " mirror " << mirrorX << mirrorY;
            }
        }
}

TEST(JustificationOffset, ReadsInTheTextsOwnDirection)
{
    // Backward text runs from its start point towards -x: right is on the far side.
    const TextLineBox back = measureTextLine(kSans, L"Back", 1.0, 1.0, 0.0, true, false);
    EXPECT_LT(back.xMin, -0.5 * back.advance);
    EXPECT_LT(justificationOffset(back, 1.0, 2, 0).x, justificationOffset(back, 1.0, 1, 0).x);
    // Upside-down text hangs below its baseline: its top is below it.
    const TextLineBox down = measureTextLine(kSans, L"Down", 1.0, 1.0, 0.0, false, true);
    EXPECT_DOUBLE_EQ(justificationOffset(down, 1.0, 0, 3).y, -1.0);
    EXPECT_LE(down.yMax, 0.02);
}

TEST(JustificationOffset, ModesOutOfRangeAreLeftBaseline)
{
    const TextLineBox box = measureTextLine(kSans, L"Abc", 1.0, 1.0, 0.0, false, false);
    for (auto [h, v] : {std::pair{-1, 0}, {6, 0}, {0, 4}, {2, -1}}) {
        const Offset2d o = justificationOffset(box, 1.0, h, v);
        EXPECT_EQ(o.x, 0.0);
        EXPECT_EQ(o.y, 0.0);
    }
}

// The toolkit builds a text's corners from the host's box: (x1, y1) .. (x2, y2), turned
// by the rotation about +z, moved by the group 10 point, then taken from the entity's
// system to the world. Every justification point must sit on that box where its offset
// says, at any rotation and any normal.
TEST(JustificationOffset, PointsSitOnTheToolkitsBoxAtAnyRotationAndNormal)
{
    const double height = 1.5;
    const TextLineBox box = measureTextLine(kSans, L"Quay 42", height, 1.2, 0.0, false, false);
    const QvGePoint3d group10(3.0, -2.0, 0.75);  // in the entity's system
    for (const QvGeVector3d normal : {QvGeVector3d(0, 0, 1), QvGeVector3d(1, 2, 3), QvGeVector3d(0.01, 0, -1)}) {
        const QvGeMatrix3d toWorld = entityToWorld(normal);
        for (double rotation : {0.0, 0.7, kPi / 2, 3.5}) {
            auto corner = [&](double x, double y) {
                QvGePoint3d p(x, y, 0.0);
                p.rotateBy(rotation, QvGeVector3d::kZAxis);
                p += group10.asVector();
                return p.transformBy(toWorld);
            };
            const QvGePoint3d c0 = corner(box.xMin, box.yMin), c1 = corner(box.xMax, box.yMin),
                              c3 = corner(box.xMin, box.yMax);
            const QvGeVector3d along = (c1 - c0).normal(), up = (c3 - c0).normal();
            for (const PairCase& p : kPairs) {
                const Offset2d off = justificationOffset(box, height, p.horz, p.vert);
                const Point2d a = alignmentFromStart({group10.x, group10.y}, off, rotation);
                QvGePoint3d world(a.x, a.y, group10.z);
                world.transformBy(toWorld);
                const QvGeVector3d rel = world - c0;
                EXPECT_NEAR(rel.dotProduct(along), off.x - box.xMin, 1e-9) << p.horz << p.vert << rotation;
                EXPECT_NEAR(rel.dotProduct(up), off.y - box.yMin, 1e-9) << p.horz << p.vert << rotation;
                EXPECT_NEAR(rel.dotProduct(normal.normal()), 0.0, 1e-9);
                // And back: the start point derived from the alignment point.
                const Point2d s = startFromAlignment(a, off, rotation);
                EXPECT_NEAR(s.x, group10.x, 1e-12);
                EXPECT_NEAR(s.y, group10.y, 1e-12);
            }
        }
    }
}

TEST(SpanFit, AlignedScalesTheHeightAndTurnsOntoTheSpan)
{
    const TextLineStyle style{1.0, 0.9, 0.25, false, false};
    const TextLineBox box = measureTextLine(findFont(kSans), L"Aligned", style);
    const double angle = 2.0;
    const Point2d start{5, 5};
    const Point2d end = alignmentFromStart(start, {2.5 * box.xMax, 0.0}, angle);
    const SpanFit fit = fitBetween(kSans, L"Aligned", style, 0.0, 3, start, end);
    ASSERT_TRUE(fit.spanned);
    EXPECT_NEAR(fit.height, 2.5, 1e-12);
    EXPECT_EQ(fit.widthFactor, 0.9);
    EXPECT_NEAR(fit.rotation, angle, 1e-12);
    TextLineStyle after = style;
    after.height = fit.height;
    EXPECT_NEAR(measureTextLine(findFont(kSans), L"Aligned", after).xMax, 2.5 * box.xMax, 1e-12);
}

TEST(SpanFit, FitSolvesForTheWidthFactorEvenWhenOblique)
{
    const TextLineStyle style{1.0, 1.0, 0.4, false, false};
    const TextLineBox box = measureTextLine(findFont(kSans), L"Fit me", style);
    const Point2d start{0, 0};
    const Point2d end = alignmentFromStart(start, {1.7 * box.xMax, 0.0}, -0.5);
    const SpanFit fit = fitBetween(kSans, L"Fit me", style, 0.0, 5, start, end);
    ASSERT_TRUE(fit.spanned);
    EXPECT_EQ(fit.height, 1.0);
    EXPECT_NEAR(fit.rotation, 2 * kPi - 0.5, 1e-12);
    TextLineStyle after = style;
    after.widthFactor = fit.widthFactor;
    EXPECT_NEAR(measureTextLine(findFont(kSans), L"Fit me", after).xMax, 1.7 * box.xMax, 1e-9);
    // The slant does not stretch with the width: a plain ratio would be off.
    EXPECT_GT(std::fabs(fit.widthFactor - 1.7), 1e-3);
}

TEST(SpanFit, SpanningToTheBoxsOwnFarEndKeepsTheText)
{
    // Switching to aligned or fit puts the alignment point at (xMax, 0) of the box: the
    // size and rotation must come out as they were, backward text included.
    for (bool mirrorX : {false, true})
        for (int mode : {3, 5}) {
            const TextLineStyle style{1.3, 0.75, 0.2, mirrorX, false};
            const double rotation = 0.3;
            const TextLineBox box = measureTextLine(findFont(kSans), L"Stay put", style);
            const Point2d start{1, 2};
            const Point2d end = alignmentFromStart(start, justificationOffset(box, 1.3, mode, 0), rotation);
            const SpanFit fit = fitBetween(kSans, L"Stay put", style, rotation, mode, start, end);
            EXPECT_TRUE(fit.spanned);
            EXPECT_NEAR(fit.height, 1.3, 1e-12) << mirrorX << mode;
            EXPECT_NEAR(fit.widthFactor, 0.75, 1e-12) << mirrorX << mode;
            EXPECT_NEAR(fit.rotation, rotation, 1e-12) << mirrorX << mode;
        }
}

// A fit text is settled every time a drawing is opened: what one fit gives, the next
// must keep to the last bit, or the text drifts on every open and save. And where the
// span is shorter than the slant alone makes the text (an oblique text at a small
// span), no width factor fits: the text keeps its own.
TEST(SpanFit, FitIsStableAndKeepsTheWidthFactorWhenNoneFits)
{
    const Font& font = findFont(kSans);
    int reached = 0, unreachable = 0;
    for (const wchar_t* text : {L"Fitted", L"Label 12", L"AVAVAV", L"T", L"Bearing 12%%d 3"})
        for (double oblique : {0.2, -0.2, 0.5, -0.7, 1.2})
            for (double span : {0.5, 3.0, 30.0}) {
                SCOPED_TRACE(testing::Message() << "oblique " << oblique << " span " << span);
                TextLineStyle style{2.5, 1.0, oblique, false, false};
                const SpanFit first = fitBetween(font, text, style, 0.0, 5, {0, 0}, {span, 0});
                ASSERT_TRUE(first.spanned);
                style.widthFactor = first.widthFactor;
                const double far = measureTextLine(font, text, style).xMax;
                if (std::fabs(far - span) <= 1e-9 * span) {
                    ++reached;
                    const SpanFit again = fitBetween(font, text, style, 0.0, 5, {0, 0}, {span, 0});
                    EXPECT_EQ(again.widthFactor, first.widthFactor);
                    continue;
                }
                // Not reached: the width factor stayed, and even a text squeezed to
                // nothing is wider than the span.
                ++unreachable;
                EXPECT_EQ(first.widthFactor, 1.0);
                TextLineStyle squeezed = style;
                squeezed.widthFactor = 1e-6;
                EXPECT_GT(measureTextLine(font, text, squeezed).xMax, span);
            }
    EXPECT_GT(reached, 0);
    EXPECT_GT(unreachable, 0);
}

TEST(SpanFit, NothingToSpanKeepsTheCurrentValues)
{
    const TextLineStyle style{1.0, 1.0, 0.0, false, false};
    const struct {
        const wchar_t* text;
        int mode;
        Point2d end;
    } cases[] = {
        {L"Abc", 3, {0, 0}},   // coincident points
        {L"Abc", 1, {4, 4}},   // not a span justification
        {L"", 5, {4, 0}},      // nothing to measure
        {L"Abc", 5, {NAN, 0}}, // no usable point
    };
    for (const auto& c : cases) {
        const SpanFit fit = fitBetween(kSans, c.text, style, 0.4, c.mode, {0, 0}, c.end);
        EXPECT_FALSE(fit.spanned);
        EXPECT_EQ(fit.height, 1.0);
        EXPECT_EQ(fit.widthFactor, 1.0);
        EXPECT_EQ(fit.rotation, 0.4);
    }
}

}  // namespace
}  // namespace qvsim
