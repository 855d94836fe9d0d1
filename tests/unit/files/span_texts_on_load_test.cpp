// Aligned and fit texts of a drawing made elsewhere: loading settles each to its span,
// backward ones towards -x of their own frame, and saving and loading again never moves
// them (fit texts with an oblique angle included, one whose span none reaches).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"
#include "tests/support/host_fixture.h"

namespace {

class SpanTextsOnLoad : public qvtest::HostFixture {};

// DejaVu Sans: 'H' is 1493 units high (the cap height), the ink of "Hello" runs from
// 201 to 5079 units, so "Hello" spans 5079 / 1493 text heights and the width factor
// that makes it span s at height h is s * 1493 / (h * 5079).
constexpr double kHelloPerHeight = 5079.0 / 1493.0;

std::string saved(const qvsim::Database& db)
{
    std::string text, error;
    EXPECT_TRUE(qvsim::saveDrawingString(db, text, error)) << error;
    return text;
}

TEST_F(SpanTextsOnLoad, BackwardTextsKeepTheirSizeAndRotation)
{
    loadFixture("backward_spans.json");
    const struct {
        const char* handle;
        double height, widthFactor, rotation;
        bool exact;  // the file's values are already right: kept to the last bit
    } cases[] = {
        // The values as the file has them (the font's numbers, rounded once).
        {"B1", 29.395550305178183, 1.0, 0.0, true},
        {"B2", 2.5, 2.351644024414255, 0.0, true},
        // The file's height is rounded to 6 digits: it settles to the span.
        {"B3", 100.0 / kHelloPerHeight, 1.0, std::numbers::pi / 6.0, false},
        // Slanted by 0.2, "Hello" at 2.5 is wider than its span of 0.5 at any width
        // factor: none fits, so the text keeps its own.
        {"B5", 2.5, 0.9, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        QvDbText* text = nullptr;
        ASSERT_EQ(qvdbOpenObject(text, idOf(c.handle), QvDb::kForRead), Qvhx::eOk);
        const double tol = c.exact ? 0.0 : 1e-12;
        EXPECT_NEAR(text->height(), c.height, tol * c.height);
        EXPECT_NEAR(text->widthFactor(), c.widthFactor, tol * c.widthFactor);
        EXPECT_NEAR(text->rotation(), c.rotation, 1e-12) << "mirrored in place, not turned round";
        text->close();
    }
    expectNothingHeld();
}

TEST_F(SpanTextsOnLoad, SavingAndLoadingAgainChangesNothing)
{
    // B4 is a fit text with an oblique angle: its width factor is solved for, and the
    // solution must be the one the next load finds too.
    std::string text = saved(loadFixture("backward_spans.json"));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        std::unique_ptr<qvsim::Database> again;
        std::string error;
        ASSERT_TRUE(qvsim::loadDrawingString(text, again, error)) << error;
        EXPECT_EQ(saved(*again), text);
        text = saved(*again);
    }
}

}  // namespace
