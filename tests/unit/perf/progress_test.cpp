// The progress line: when it shows, what it says, that it is erased before the
// transcript goes on, and that selection and a command walking its set drive it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/qved.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/progress/progress.h"
#include "tests/support/host_fixture.h"

namespace {

const std::wstring kErase(qvsim::kProgressErase);

// Progress output into a list, and the transcript into the same list, in order.
class ProgressLine : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        captureConsole();
        qvsim::resetInput();
        use(0.0, 0.0);
    }
    void TearDown() override
    {
        qvsim::setProgressSettings({});
        qvsim::resetInput();
        HostFixture::TearDown();
    }
    void use(double delay, double interval)
    {
        qvsim::setProgressSettings({[this](std::wstring_view s) { written.emplace_back(s); }, delay, interval});
    }
    // Model space of `n` TEXT objects.
    void addTexts(int n)
    {
        for (int i = 0; i < n; ++i)
            db().appendToModelSpace(qvsim::newRecord(qvsim::EntityKind::Text));
    }
    bool wrote(const std::wstring& part) const
    {
        for (const std::wstring& w : written)
            if (w.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    std::vector<std::wstring> written;
};

TEST_F(ProgressLine, CountsDoneOfTotalAndErasesAtTheEnd)
{
    qvsim::progressBegin(L"Processing objects", 2000);
    qvsim::progressAt(1000);
    // A line of its own below the transcript's last, then the count.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], L"\n");
    EXPECT_EQ(written[1], L"\rProcessing objects: 1,000 of 2,000 (50%)\033[K");
    qvsim::progressAt(5000);  // more than the total is shown as the total, in place
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written.back(), L"\rProcessing objects: 2,000 of 2,000 (100%)\033[K");
    qvsim::progressEnd();
    EXPECT_EQ(written.back(), kErase);
    EXPECT_FALSE(qvsim::progressRunning());

    const std::size_t before = written.size();
    qvsim::progressAt(1'000'000);  // no task: nothing drawn
    qvsim::progressEnd();          // nothing shown: nothing erased
    EXPECT_EQ(written.size(), before);
}

TEST_F(ProgressLine, ShortWorkShowsNothing)
{
    use(3600.0, 0.0);
    qvsim::progressBegin(L"Processing objects", 100'000);
    for (std::size_t i = 1; i <= 100'000; ++i)
        qvsim::progressAt(i);
    qvsim::progressEnd();
    EXPECT_TRUE(written.empty());
}

TEST_F(ProgressLine, WithoutATerminalNothingIsWritten)
{
    // The default writer draws only when standard output is a terminal; under the test
    // runner it is not, and nothing may reach the captured transcript either.
    qvsim::setProgressSettings({});
    qvsim::progressBegin(L"Processing objects", 10'000);
    for (std::size_t i = 1; i <= 10'000; ++i)
        qvsim::progressAt(i);
    qvsim::progressEnd();
    EXPECT_EQ(takeConsole(), L"");
}

TEST_F(ProgressLine, TranscriptOutputErasesTheLineFirst)
{
    qvsim::progressBegin(L"Processing objects", 1000);
    qvsim::progressAt(300);
    ASSERT_FALSE(written.empty());
    const std::size_t shown = written.size();
    qvsim::transcriptWrite(L"\nA message.");
    ASSERT_EQ(written.size(), shown + 1);
    EXPECT_EQ(written.back(), kErase);
    EXPECT_EQ(takeConsole(), L"\nA message.");
    // The task goes on and draws again, on a line of its own again.
    qvsim::progressAt(900);
    ASSERT_EQ(written.size(), shown + 3);
    EXPECT_EQ(written[shown + 1], L"\n");
    EXPECT_EQ(written.back(), L"\rProcessing objects: 900 of 1,000 (90%)\033[K");
    qvsim::progressEnd();
}

TEST_F(ProgressLine, SelectionAndTheWalkThroughTheSetDriveIt)
{
    addTexts(3000);
    qvsim::pushInput(L"ALL");
    qvsim::pushInput(L"");
    SelectionSet ss = {0, 0};
    ASSERT_EQ(qvedSSGet(nullptr, nullptr, nullptr, nullptr, ss), ResultNormal);
    EXPECT_TRUE(wrote(L"Selecting objects: "));
    EXPECT_FALSE(qvsim::progressRunning()) << "the selection's task ends with it";

    written.clear();
    std::int32_t length = 0;
    ASSERT_EQ(qvedSSLength(ss, &length), ResultNormal);
    ASSERT_EQ(length, 3000);
    EntityName name = {0, 0};
    for (std::int32_t i = 0; i < length; ++i)
        ASSERT_EQ(qvedSSName(ss, i, name), ResultNormal);
    EXPECT_TRUE(wrote(L"Processing objects: ")) << "a command walking the set shows how far it is";
    EXPECT_TRUE(wrote(L"of 3,000"));
    EXPECT_TRUE(qvsim::progressRunning());
    ASSERT_EQ(qvedSSFree(ss), ResultNormal);
    EXPECT_FALSE(qvsim::progressRunning()) << "freeing the set ends the walk";
    EXPECT_EQ(written.back(), kErase);
}

}  // namespace
