// The two justification conversions over every input, refused ones included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "crxapps/tklib/utility.h"
#include "hostsim/base/console.h"

namespace {

// The wording is repeated here on purpose: a change to either message in the module has to be made
// here as well.
const wchar_t* const kPairRefused = L"Invalid justification code in qvtkTextJustToMtextJust";
const wchar_t* const kAttachmentRefused = L"Invalid justification code in qvtkMtextJustToTextJust";

// The whole text is compared, line breaks included, so a report printed twice fails just like a
// missing one.
std::wstring reportOf(const wchar_t* message)
{
    return std::wstring(L"\nError: crxapps/tklib/utility@72 ") + message + L"\n";
}

// Captures the command line for the life of the object.
struct Capture {
    // The console is given the address of this member, so a Capture must not be copied or moved.
    // The destructor sets the capture to none and does not restore an earlier one, so two must not
    // overlap.
    std::wstring text;
    Capture() { qvsim::setConsoleCapture(&text); }
    ~Capture() { qvsim::setConsoleCapture(nullptr); }
};

// The accepted pairs and their attachment points; every other pair is refused.
const std::map<std::pair<int, int>, int> kAttachmentOfPair = {
    {{0, 0}, 7}, {{0, 1}, 7}, {{0, 2}, 4}, {{0, 3}, 1},
    {{1, 0}, 8}, {{1, 1}, 8}, {{1, 2}, 5}, {{1, 3}, 2},
    {{2, 0}, 9}, {{2, 1}, 9}, {{2, 2}, 6}, {{2, 3}, 3},
    {{3, 0}, 7}, {{4, 0}, 5}, {{5, 0}, 7},
};

// Attachments count from 1, so slot 0 is only filler. Attachment 5 gives {4, 0} and not {1, 2},
// although both pairs lead to 5.
const std::pair<int, int> kPairOfAttachment[10] = {
    {}, {0, 3}, {1, 3}, {2, 3}, {0, 2}, {4, 0}, {2, 2}, {0, 1}, {1, 1}, {2, 1},
};

}  // namespace

TEST(JustificationConversion, PairToAttachmentOverEveryInput)
{
    // The ranges run two past the valid ends on both sides: 80 pairs, of which the 15 in the table
    // are accepted.
    for (int h = -2; h <= 7; ++h) {
        for (int v = -2; v <= 5; ++v) {
            SCOPED_TRACE("pair (" + std::to_string(h) + ", " + std::to_string(v) + ")");
            Capture capture;
            // 42 is no attachment point, so a refused call that wrote to its output would show.
            int attachment = 42;
            const bool ok = qvtkTextJustToMtextJust(h, v, attachment);
            const auto known = kAttachmentOfPair.find({h, v});
            if (known != kAttachmentOfPair.end()) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(attachment, known->second);
                EXPECT_EQ(capture.text, L"");
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(attachment, 42) << "a refused pair leaves the output as it was";
                EXPECT_EQ(capture.text, reportOf(kPairRefused));
            }
        }
    }
}

TEST(JustificationConversion, AttachmentToPairOverEveryInput)
{
    // One range for both outcomes: 1 to 9 convert, while -1, 0, 10 and 11 are refused.
    for (int a = -1; a <= 11; ++a) {
        SCOPED_TRACE("attachment " + std::to_string(a));
        Capture capture;
        int h = 42, v = 43;
        const bool ok = qvtkMtextJustToTextJust(a, h, v);
        if (a >= 1 && a <= 9) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(std::make_pair(h, v), kPairOfAttachment[a]);
            EXPECT_EQ(capture.text, L"");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(h, 42) << "both outputs stay as they were";
            EXPECT_EQ(v, 43);
            EXPECT_EQ(capture.text, reportOf(kAttachmentRefused));
        }
    }
}

// Attachment -> pair -> attachment always comes back; pair -> attachment -> pair only
// for the pairs an MTEXT can report.
TEST(JustificationConversion, RoundTrips)
{
    for (int a = 1; a <= 9; ++a) {
        int h = -1, v = -1, back = 0;
        ASSERT_TRUE(qvtkMtextJustToTextJust(a, h, v));
        ASSERT_TRUE(qvtkTextJustToMtextJust(h, v, back));
        EXPECT_EQ(back, a);
    }
    // Several pairs share one attachment, so only one of them can come back. {0, 0} becomes 7 and
    // returns as {0, 1}; {1, 2} becomes 5 and returns as {4, 0}. A pair not listed here must
    // return unchanged.
    const std::map<std::pair<int, int>, std::pair<int, int>> changed = {
        {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{2, 0}, {2, 1}},
        {{3, 0}, {0, 1}}, {{5, 0}, {0, 1}}, {{1, 2}, {4, 0}},
    };
    for (const auto& [pair, attachment] : kAttachmentOfPair) {
        int h = -1, v = -1;
        ASSERT_TRUE(qvtkMtextJustToTextJust(attachment, h, v));
        const auto c = changed.find(pair);
        EXPECT_EQ(std::make_pair(h, v), c == changed.end() ? pair : c->second)
            << "pair (" << pair.first << ", " << pair.second << ")";
    }
}
