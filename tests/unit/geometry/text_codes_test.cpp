// Characters of text: %% codes of single-line text, UTF-8 and wide conversions.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/geometry/text_codes.h"

namespace qvsim {
namespace {

TEST(PercentCodes, DecodeAsTheHostDrawsThem)
{
    const struct {
        const wchar_t* text;
        const char32_t* drawn;
    } cases[] = {
        {L"45%%d", U"45\u00B0"},
        {L"%%p0.5 %%C20", U"\u00B10.5 \u230020"},
        {L"%%uunder%%u %%oover", U"under over"},
        {L"100%%%", U"100%"},
        {L"%%065%%1", U"A%%1"},  // three digits make a code; fewer do not
        {L"50% off %%x", U"50% off %%x"},
        {L"%%", U"%%"},
        {L"", U""},
    };
    std::u32string out;
    for (const auto& c : cases) {
        decodeDrawnChars(c.text, out);
        EXPECT_EQ(out, std::u32string(c.drawn)) << c.text;
    }
}

// The stretches %%u and %%o draw lines under and over, in the decoded characters'
// indices; the characters are the same as without asking for the lines.
TEST(PercentCodes, UnderlineAndOverlineStretches)
{
    using Spans = std::vector<DrawnLineSpan>;
    const struct {
        const wchar_t* text;
        Spans lines;
    } cases[] = {
        {L"%%uab%%uc", {{0, 2, kTextUnderline}}},
        {L"ab%%ucd", {{2, 4, kTextUnderline}}},  // left on: to the end
        {L"%%d%%uX%%u", {{1, 2, kTextUnderline}}},  // after a decoded character
        {L"%%o%%uab%%o%%uc", {{0, 2, kTextOverline}, {0, 2, kTextUnderline}}},
        {L"%%ua%%oc%%ud%%o", {{0, 2, kTextUnderline}, {1, 3, kTextOverline}}},
        {L"a%%u%%ub", {}},  // nothing between: no line
        {L"%%U12%%Ux", {{0, 2, kTextUnderline}}},  // either case
        {L"plain", {}},
    };
    std::u32string out, plain;
    Spans lines;
    for (const auto& c : cases) {
        decodeDrawnChars(c.text, out, lines);
        decodeDrawnChars(c.text, plain);
        EXPECT_EQ(out, plain) << c.text;
        ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, c.lines[i].first) << c.text;
            EXPECT_EQ(lines[i].end, c.lines[i].end) << c.text;
            EXPECT_EQ(lines[i].line, c.lines[i].line) << c.text;
        }
    }
}

}  // namespace
}  // namespace qvsim
