// SCALETEXT's loop over the working set: which objects each mode scales, the counts
// of the summary, and the objects that are passed over.
#include <gtest/gtest.h>

#include "crxapps/tklib/utility.h"
#include "crxapps/tscale/commands.h"
#include "hostsim/base/console.h"
#include "host/qved.h"
#include "tscale_fixture.h"

namespace {

using tscale_test::count;

// Runs scaleTextObjects over selection sets built from drawing handles and judges it by the text
// it prints and the heights read back afterwards. Each test writes the mode and the height or
// factor into the shared record, then calls scale, which builds the set, runs the loop, frees the
// set and returns the captured output. Record and drawing last for one whole test, so a later call
// in the same test starts from the heights an earlier one left.
class ScaleText : public tscale_test::TscaleHost {
protected:
    double heightOf(const char* handle)
    {
        // A value no test expects, so a failed read that leaves it alone also fails the caller's
        // comparison.
        double h = -1.0;
        EXPECT_TRUE(getTextHeight(id(handle), h)) << handle;
        return h;
    }

    // Runs the loop over a set of these handles (and `extra` indices past its end).
    std::wstring scale(const std::vector<const char*>& handles, int extra = 0)
    {
        SelectionSet ss = {0, 0};
        makeSet(handles, ss);
        // The count is passed apart from the set, so extra = 1 with one handle makes the loop ask
        // for indices 0 and 1, and the set has no entry at 1.
        EXPECT_TRUE(scaleTextObjects(record.get(), ss, static_cast<int>(handles.size()) + extra));
        qvedSSFree(ss);
        return takeOutput();
    }
};

struct SummaryCase {
    const char* name;
    int scaleMode;
    std::vector<const char*> handles;  // 301 plain, 30D and 30E annotative
    int extra;
    // Each line begins with its own newline, which the newline count in the test relies on.
    std::vector<std::wstring> lines;   // the summary, in order
};

TEST_F(ScaleText, SummaryTellsWhatEachModeScaledAndPassedOver)
{
    const SummaryCase cases[] = {
        {"height, none annotative", 1, {"301", "302", "303"}, 0, {L"\n3 text object(s) scaled."}},
        {"height, two annotative", 1, {"301", "30D", "30E"}, 0,
         {L"\n1 text object(s) scaled.", L"\n2 annotative object(s) not scaled"}},
        {"paper, one annotative", 2, {"301", "302", "30D"}, 0,
         {L"\n1 text object(s) scaled.", L"\n2 non-annotative object(s) not scaled"}},
        {"paper, none annotative", 2, {"301", "302"}, 0, {L"\n2 non-annotative object(s) not scaled"}},
        {"paper, an entry that cannot be named", 2, {"30D"}, 1,
         {L"\n1 text object(s) scaled.", L"\n1 non-annotative object(s) not scaled"}},
        {"factor, all of them", 0, {"301", "30D", "30E"}, 0, {L"\n3 text object(s) scaled."}},
        {"nothing to scale", 1, {}, 0, {}},
        {"nothing to scale, paper", 2, {}, 0, {}},
    };
    for (const SummaryCase& c : cases) {
        record->scaleMode = c.scaleMode;
        record->height = 2.0;
        // A factor of 1.0 changes no height but still counts as scaling: the mode 0 case expects
        // all three objects in the summary.
        record->scaleFactor = 1.0;
        const std::wstring out = scale(c.handles, c.extra);
        std::size_t at = 0;
        for (const std::wstring& line : c.lines) {
            const std::size_t found = out.find(line, at);
            EXPECT_NE(found, std::wstring::npos) << c.name << ": " << qvsim::toUtf8(line) << " in "
                                                 << qvsim::toUtf8(out);
            // Searching on from the end of the last match enforces the order; after a miss the
            // position stays, so the later lines are still checked.
            at = found == std::wstring::npos ? at : found + line.size();
        }
        // Catches lines the case does not list; with an empty list, any newline in the output
        // fails.
        EXPECT_EQ(count(out, L"\n"), static_cast<int>(c.lines.size())) << c.name << ": " << qvsim::toUtf8(out);
    }
}

TEST_F(ScaleText, HeightModeGivesEachObjectItsOwnFactor)
{
    record->scaleMode = 1;
    // 301 starts at 2.5 and so needs 5.0 / 2.5 = 2; a factor reused from one object would miss 5.0
    // on an object of another height.
    record->height = 5.0;
    scale({"301", "303", "304", "306"});
    for (const char* h : {"301", "303", "304", "306"})
        EXPECT_DOUBLE_EQ(heightOf(h), 5.0) << h;
}

TEST_F(ScaleText, AFactorThatIsNoSizeIsPassedOver)
{
    // A record whose height is 0.0 ("textsize" unreadable when it was made).
    record->scaleMode = 1;
    record->height = 0.0;
    EXPECT_EQ(scale({"301", "302"}), L"") << "not scaled, and no message of its own";
    EXPECT_DOUBLE_EQ(heightOf("301"), 2.5);
    EXPECT_DOUBLE_EQ(heightOf("302"), 2.0);

    record->scaleMode = 0;
    record->scaleFactor = 0.0;
    EXPECT_EQ(scale({"301"}), L"");
    EXPECT_DOUBLE_EQ(heightOf("301"), 2.5);
}

TEST_F(ScaleText, AnObjectTheHostRefusesCountsAsNotScaled)
{
    // 30F is on a locked layer: its base point is found, the transform is refused.
    record->scaleMode = 0;
    record->scaleFactor = 2.0;
    // The refused object stands in the middle, so 302 going from 2.0 to 4.0 shows that the loop
    // carries on after a refusal.
    const std::wstring out = scale({"301", "30F", "302"});
    EXPECT_EQ(count(out, L"\n2 text object(s) scaled."), 1) << qvsim::toUtf8(out);
    EXPECT_DOUBLE_EQ(heightOf("301"), 5.0);
    EXPECT_DOUBLE_EQ(heightOf("30F"), 2.5);
    EXPECT_DOUBLE_EQ(heightOf("302"), 4.0);
}

TEST_F(ScaleText, AnnotativePropertyOfAnObjectThatCannotBeOpened)
{
    bool annotative = true;
    EXPECT_FALSE(isAnnotative(QvDbObjectId::kNull, annotative));
    EXPECT_TRUE(annotative) << "left as it was";
    // The assignment yields the variable itself, so it is set to the opposite of the expected
    // answer just before the call fills it by reference.
    EXPECT_TRUE(isAnnotative(id("30D"), annotative = false));
    EXPECT_TRUE(annotative);
    EXPECT_TRUE(isAnnotative(id("301"), annotative = true));
    EXPECT_FALSE(annotative);
}

}  // namespace
