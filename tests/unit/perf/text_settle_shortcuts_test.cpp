// Settling a text through its kept own-system matrices, its box memo and the quick test
// of a point that has not moved gives every field, to the bit, what the settling worked
// out afresh gives: the matrices made for the normal, the points turned by them, a fresh
// measure, the turn written out, and the tolerance worked out in full.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/db/text_layout.h"
#include "hostsim/db/text_metrics.h"
#include "hostsim/geometry/coords.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/text_justify.h"
#include "tests/support/host_fixture.h"

namespace {

using qvsim::TextRecord;

// ---- the settling worked out afresh, each step as it was before its shortcuts --------

double larger(double a, double b) { return a < b || a != a ? b : a; }

void settleValue(double& field, double computed)
{
    if (!std::isfinite(computed))
        return;
    if (std::fabs(computed - field) > 1e-9 * larger(1.0, std::fabs(field)))
        field = computed;
}

void settleSize(double& field, double computed)
{
    if (!std::isfinite(computed) || !(computed > 0.0))
        return;
    if (std::fabs(computed - field) > 1e-9 * std::fabs(field))
        field = computed;
}

double largest(const QvGeVector3d& v) { return larger(std::fabs(v.x), larger(std::fabs(v.y), std::fabs(v.z))); }

void settlePoint(QvGePoint3d& field, const QvGePoint3d& computed, double height)
{
    if (!std::isfinite(computed.x) || !std::isfinite(computed.y) || !std::isfinite(computed.z))
        return;
    const double size = largest(field.asVector());
    const double rounding = 4.0 * (std::nextafter(size, std::numeric_limits<double>::infinity()) - size);
    const double tolerance = larger(1e-9 * std::fabs(height), rounding);
    if (largest(field - computed) > tolerance)
        field = computed;
}

void settleAfresh(TextRecord& t, const qvsim::Database* db)
{
    if (t.horzMode == 0 && t.vertMode == 0)
        return;
    const qvsim::Font& font = qvsim::fontOf(t.style, db);
    const qvsim::TextLineStyle line = qvsim::lineStyleOf(t);
    if (t.horzMode == 3 || t.horzMode == 5) {
        const QvGeMatrix3d toOcs = qvsim::worldToEntity(t.normal);
        QvGePoint3d p = t.position, a = t.alignment;
        p.transformBy(toOcs);
        a.transformBy(toOcs);
        const qvsim::SpanFit fit =
            qvsim::fitBetween(font, t.text, line, t.rotation, t.horzMode, {p.x, p.y}, {a.x, a.y});
        if (!fit.spanned)
            return;
        settleSize(t.height, fit.height);
        settleValue(t.widthFactor, fit.widthFactor);
        settleValue(t.rotation, fit.rotation);
        a.z = p.z;
        a.transformBy(qvsim::entityToWorld(t.normal));
        settlePoint(t.alignment, a, t.height);
        return;
    }
    const qvsim::Offset2d off =
        qvsim::justificationOffset(qvsim::measureTextLine(font, t.text, line), t.height, t.horzMode, t.vertMode);
    QvGePoint3d a = t.alignment;
    a.transformBy(qvsim::worldToEntity(t.normal));
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    QvGePoint3d p(a.x - (c * off.x - s * off.y), a.y - (s * off.x + c * off.y), a.z);
    p.transformBy(qvsim::entityToWorld(t.normal));
    settlePoint(t.position, p, t.height);
}

// ---- the cases -------------------------------------------------------------------------

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const QvGePoint3d& a, const QvGePoint3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TextSettleShortcuts : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        loadFixture("db_every_kind.json");  // Standard in DejaVu Sans, Narrow condensed and slanted
    }
    static void expectSame(const TextRecord& got, const TextRecord& want, const std::string& what)
    {
        EXPECT_TRUE(sameBits(got.position, want.position)) << what << ": position";
        EXPECT_TRUE(sameBits(got.alignment, want.alignment)) << what << ": alignment";
        EXPECT_TRUE(sameBits(got.height, want.height)) << what << ": height";
        EXPECT_TRUE(sameBits(got.widthFactor, want.widthFactor)) << what << ": width factor";
        EXPECT_TRUE(sameBits(got.rotation, want.rotation)) << what << ": rotation";
    }
};

TEST_F(TextSettleShortcuts, EveryJustificationPlaneAndPlaceSettlesAsWorkedOutAfresh)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The normals in turn, so that the matrices kept for one are never answered for the
    // next: the world's z, its opposite, z with signed zeros, a tilted plane and a wall.
    const QvGeVector3d normals[] = {{0.0, 0.0, 1.0},  {0.0, 0.0, -1.0},        {-0.0, 0.0, 1.0},
                                    {0.0, -0.0, 1.0}, {0.36, 0.48, 0.8},       {1.0, 0.0, 0.0},
                                    {0.0, 0.0, 2.0},  {1e-300, 0.0, 1.0}};
    const int modes[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {1, 1},
                            {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {4, 3}};
    struct Place {
        QvGePoint3d alignment;
        QvGeVector3d positionOff;  // from the alignment point
    };
    const Place places[] = {
        {{10.0, 20.0, 0.0}, {-3.0, -1.0, 0.0}},
        {{-0.0, -0.0, -0.0}, {0.0, 0.0, 0.0}},          // signed zeros everywhere
        {{1e12, -3e11, 5.0}, {-4.0, 0.5, 0.0}},          // far out: the rounding decides
        {{123.25, -7.5, 2.0}, {1e-12, 0.0, 0.0}},        // nearly on its place already
        {{1e300, 1e300, 0.0}, {-1e300, 0.0, 0.0}},       // past the largest double when turned
        {{inf, 0.0, 0.0}, {0.0, 0.0, 0.0}},              // not finite
    };
    const wchar_t* texts[] = {L"Label 12", L"Wy", L" "};
    const double rotations[] = {0.0, 0.7, -2.0, std::numbers::pi};
    const qvsim::NameRef styles[] = {qvsim::internName(L"Standard"), qvsim::internName(L"Narrow"),
                                     qvsim::internName(L"Missing")};
    int n = 0;
    for (const Place& place : places)
        for (const auto& mode : modes)
            for (const QvGeVector3d& normal : normals) {
                ++n;
                TextRecord t;
                t.normal = normal;
                t.horzMode = static_cast<std::uint8_t>(mode[0]);
                t.vertMode = static_cast<std::uint8_t>(mode[1]);
                t.alignment = place.alignment;
                t.position = place.alignment + place.positionOff;
                t.height = n % 3 == 0 ? 1e-6 : 2.5;
                t.widthFactor = n % 4 == 1 ? 0.8 : 1.0;
                t.oblique = n % 5 == 2 ? 0.25 : 0.0;
                t.mirrorX = n % 7 == 3;
                t.mirrorY = n % 11 == 5;
                t.rotation = rotations[n % 4];
                t.text = texts[n % 3];
                t.style = styles[n % 3];
                if (n % 2 == 0)  // a memo of other sizes, which must not be answered
                    static_cast<void>(qvsim::measureTextRecord(t, &db()));
                t.height *= n % 2 == 0 ? 1.5 : 1.0;
                TextRecord want = t;
                qvsim::settleTextLayout(t, &db());
                settleAfresh(want, &db());
                const std::string what = "case " + std::to_string(n) + " (modes " + std::to_string(mode[0]) + "," +
                                         std::to_string(mode[1]) + ")";
                expectSame(t, want, what);
                // Settled again, as the next close of an unchanged text settles it.
                qvsim::settleTextLayout(t, &db());
                settleAfresh(want, &db());
                expectSame(t, want, what + ", settled again");
            }
}

// A text moved by a whole vector, as a command's move back moves it, and one moved by less
// than the tolerance: the quick test of a point that has not moved and the full one agree.
TEST_F(TextSettleShortcuts, PointsMovedByLittleOrMuchSettleAsWorkedOutAfresh)
{
    const double moves[] = {0.0, 1e-15, 1e-10, 2.4e-9, 2.6e-9, 1e-6, 3.0, -1e5};
    for (const double height : {2.5, 1e-6, 1e6})
        for (const double move : moves)
            for (int axis = 0; axis < 3; ++axis) {
                TextRecord t;
                t.horzMode = 1;
                t.vertMode = 2;
                t.height = height;
                t.text = L"Door D-4";
                t.style = qvsim::internName(L"Standard");
                t.alignment = QvGePoint3d(5000.0, -12.5, 0.0);
                t.position = t.alignment;
                qvsim::settleTextLayout(t, &db());
                QvGeVector3d d(0.0, 0.0, 0.0);
                (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = move;
                t.position += d;
                TextRecord want = t;
                qvsim::settleTextLayout(t, &db());
                settleAfresh(want, &db());
                expectSame(t, want, "height " + std::to_string(height) + ", move " + std::to_string(move) +
                                        " along axis " + std::to_string(axis));
            }
}

}  // namespace
